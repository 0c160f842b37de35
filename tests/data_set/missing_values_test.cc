// Missing values (NA in a file, NaN in memory): pairwise moments rounded
// once from each pair's exact sums, listwise moments of the complete
// observations, the counts, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "association/exact_moments.h"
#include "data_set/data_error.h"
#include "data_set/data_table.h"
#include "support/e2e.h"
#include "support/numpy_reference.h"

namespace tarvona::testing {
namespace {

// Quiet NaN marks a missing value in memory; shortest writes it as NA, so a file and an array
// built from the same rows carry the same gaps.
const double missing = std::numeric_limits<double>::quiet_NaN();

std::string survey_with_missing() {
  // Reads the shipped survey from the source tree, so every test that writes it into a temp_dir
  // starts from the same text.
  return read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY_NA.dat");
}

using value_rows = std::vector<std::vector<double>>;

// Returns the fewest significant digits, from 1 up to 17, whose text parses back to exactly the
// same double. Two such texts are equal only when the doubles are, so comparing texts compares
// bits. For example, 0.1 stops at "%.1g" = "0.1". NaN returns "NA" first because it never compares
// equal, so the loop would otherwise run to 17 digits.
std::string shortest(double value) {
  if (std::isnan(value)) return "NA";
  // 32 chars holds any "%.17g" output of a double, sign and exponent included.
  char text[32];
  for (int digits = 1; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value) break;
  }
  return text;
}

// Writes the layout the data reader takes: a header "observations variables", a label line v1..vp,
// then one line per observation, "oN" followed by its values. Two rows of three give "2 3\nv1 v2
// v3 \no1 ...". rows must not be empty, since rows.front() sizes the header.
std::string data_text(const value_rows& rows) {
  std::string text = std::to_string(rows.size()) + " " + std::to_string(rows.front().size()) + "\n";
  for (std::size_t j = 0; j < rows.front().size(); ++j) text += "v" + std::to_string(j + 1) + " ";
  text += "\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    text += "o" + std::to_string(i + 1);
    for (double value : rows[i]) text += " " + shortest(value);
    text += "\n";
  }
  return text;
}

// Reals of very different scales with about 15 % missing, the answers of
// one variable shifted far from 0 (the squares' rounding errors matter).
value_rows scattered_reals(int observations, int variables, unsigned seed) {
  // A fixed seed gives the same rows for the same arguments in one build, which lets the test
  // regenerate the rows it wrote to REALS.dat and compare in memory.
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> normal;
  std::uniform_real_distribution<double> uniform;
  value_rows rows(static_cast<std::size_t>(observations),
                  std::vector<double>(static_cast<std::size_t>(variables)));
  for (auto& row : rows) {
    // One normal draw shared by the whole row makes the variables correlate; each cell adds its
    // own normal draw.
    const double common = normal(engine);
    for (int j = 0; j < variables; ++j) {
      const double value = 0.6 * common + normal(engine);
      // Each cell draws its normal before its uniform, whether or not it ends up missing, so the
      // missing pattern stays fixed. About 15 % become NaN. Variable index 1 (v2) is shifted by
      // 1e6, and the others are scaled by j+1. A draw of 0.5 becomes 1000000.5 at j=1 and 2.0 at
      // j=3.
      row[static_cast<std::size_t>(j)] = uniform(engine) < 0.15 ? missing
                                         : j == 1               ? 1e6 + value
                                                                : value * (j + 1);
    }
  }
  return rows;
}

// The reference's "kind J K value" lines, keyed "kind J K" ("kind J" for
// means and deviations).
std::map<std::string, std::string> pairwise_reference(const std::string& data_file) {
  // The file path goes to the script wrapped in single quotes, as one argument.
  const std::string output =
      run_reference_script("tests/data_set/pairwise_reference.py", "'" + data_file + "'");
  std::map<std::string, std::string> reference;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string kind, first, second, value;
    // Only n and r lines name a second variable; mean and sd lines have one. So "r v1 v3 0.42"
    // gives key "r v1 v3", and "mean v2 7" gives key "mean v2". A repeated key keeps its last
    // value.
    words >> kind >> first;
    if (kind == "n" || kind == "r") words >> second;
    words >> value;
    reference[kind + " " + first + (second.empty() ? "" : " " + second)] = value;
  }
  return reference;
}

void expect_reference(const data_table& table, const std::map<std::string, std::string>& reference) {
  // Stops early when the script printed nothing; otherwise every reference.at below would throw
  // std::out_of_range.
  ASSERT_FALSE(reference.empty()) << "pairwise_reference.py printed nothing";
  const int p = static_cast<int>(table.measured.size());
  for (int j = 0; j < p; ++j) {
    const std::string& name = table.labels[static_cast<std::size_t>(j)];
    EXPECT_EQ(shortest(table.means[static_cast<std::size_t>(j)]), reference.at("mean " + name)) << name;
    EXPECT_EQ(shortest(table.standard_deviations[static_cast<std::size_t>(j)]), reference.at("sd " + name))
        << name;
    // k starts at j so that the diagonal count (observations answering variable j) is checked too.
    // Correlations are checked only off the diagonal, and both orders must be bit-identical.
    for (int k = j; k < p; ++k) {
      const std::string pair = name + " " + table.labels[static_cast<std::size_t>(k)];
      EXPECT_EQ(std::to_string(table.missing.pair_counts(j, k)), reference.at("n " + pair)) << pair;
      EXPECT_EQ(table.missing.pair_counts(j, k), table.missing.pair_counts(k, j));
      if (k > j) {
        EXPECT_EQ(shortest(table.correlations(j, k)), reference.at("r " + pair)) << pair;
        EXPECT_EQ(table.correlations(j, k), table.correlations(k, j));
      }
    }
  }
}

// Each pair's correlation over the rows that answer both, rounded once:
// the same bits as the exact rational computation, on the shipped survey
// with NA and on reals where the squares are inexact, from a file and from
// memory, for one and for several adding threads.
TEST(MissingValuesTest, PairwiseMomentsAreTheExactOnesOfEachPair) {
  temp_dir dir;
  // 700 observations of 5 variables, so about 525 NA cells.
  dir.write("REALS.dat", data_text(scattered_reals(700, 5, 7)));
  dir.write("SURVEY_NA.dat", survey_with_missing());
  for (const char* file : {"SURVEY_NA.dat", "REALS.dat"}) {
    SCOPED_TRACE(file);
    const auto reference = pairwise_reference(dir.file(file));
    // One and three adding threads must give the same bits, since each pair's moments come from
    // exact sums rounded once.
    for (int threads : {1, 3}) {
      data_request request;
      request.threads = threads;
      const data_table table = read_data_file(dir.file(file), request);
      EXPECT_TRUE(table.missing.any);
      // The request leaves the method unset, so pairwise is the default.
      EXPECT_EQ(table.missing.method, missing_method::pairwise);
      expect_reference(table, reference);
    }
  }
  // NaN in memory, row-major and column-major, is the file's NA.
  const value_rows rows = scattered_reals(700, 5, 7);
  // Read with the default request; the in-memory tables below must match it exactly.
  const data_table from_file = read_data_file(dir.file("REALS.dat"));
  std::vector<double> by_rows, by_columns;
  // Two copies of the same values: row-major, where observation i and variable j sit at i*5+j, and
  // column-major, where they sit at i+j*700.
  for (const auto& row : rows) by_rows.insert(by_rows.end(), row.begin(), row.end());
  for (std::size_t j = 0; j < 5; ++j)
    for (const auto& row : rows) by_columns.push_back(row[j]);
  for (bool column_major : {false, true}) {
    data_in_memory data;
    data.values = column_major ? by_columns.data() : by_rows.data();
    data.observations = 700;
    data.variables = 5;
    // The strides give those steps, so both layouts describe the same 700x5 table; for example,
    // observation 2 and variable 3 sit at 13 or at 2102.
    data.row_stride = column_major ? 1 : 5;
    data.column_stride = column_major ? 700 : 1;
    // Labels are taken from the file so that the tables compare field by field.
    data.labels = from_file.labels;
    const data_table table = read_data_in_memory(data);
    EXPECT_EQ(table.correlations, from_file.correlations);
    EXPECT_EQ(table.means, from_file.means);
    EXPECT_EQ(table.standard_deviations, from_file.standard_deviations);
    EXPECT_EQ(table.missing.pair_counts, from_file.missing.pair_counts);
  }
}

// The counts of what is missing, and listwise deletion: the moments of the
// file without its incomplete observations, bit for bit, and their number.
TEST(MissingValuesTest, ListwiseTakesTheCompleteObservations) {
  temp_dir dir;
  const std::string text = survey_with_missing();
  dir.write("SURVEY_NA.dat", text);
  // The same file with the incomplete lines left out.
  std::istringstream lines(text);
  std::string line, complete_lines;
  // Skips the header line, then keeps the label line for the rewritten file.
  std::getline(lines, line);
  std::getline(lines, line);
  const std::string labels = line;
  int complete = 0;
  // One NA counter per variable; the survey has 12, and the header written below says so.
  std::vector<long long> cells(12, 0);
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string word;
    // The first word of each line is the observation label, not a value.
    words >> word;
    bool whole = true;
    for (std::size_t j = 0; words >> word; ++j)
      if (word == "NA") ++cells[j], whole = false;
    if (whole) complete_lines += line + "\n", ++complete;
  }
  // The rewritten header gives the complete count, so this file holds only the complete
  // observations.
  dir.write("COMPLETE.dat", std::to_string(complete) + " 12\n" + labels + "\n" + complete_lines);
  const data_table whole = read_data_file(dir.file("COMPLETE.dat"));
  data_request request;
  request.missing = missing_method::listwise;
  const data_table listwise = read_data_file(dir.file("SURVEY_NA.dat"), request);
  EXPECT_EQ(listwise.observations, complete);
  EXPECT_EQ(listwise.correlations, whole.correlations);
  EXPECT_EQ(listwise.means, whole.means);
  EXPECT_EQ(listwise.standard_deviations, whole.standard_deviations);
  EXPECT_EQ(listwise.minima, whole.minima);
  EXPECT_EQ(listwise.maxima, whole.maxima);
  EXPECT_EQ(listwise.missing.method, missing_method::listwise);
  EXPECT_EQ(listwise.missing.complete, complete);
  EXPECT_EQ(listwise.missing.cells, cells);
  const data_table pairwise = read_data_file(dir.file("SURVEY_NA.dat"));
  // Pairwise keeps all 300 survey observations; listwise keeps only the complete ones.
  EXPECT_EQ(pairwise.observations, 300);
  EXPECT_EQ(pairwise.missing.cells, cells);
  // Pair counts describe the data, not the method, so they agree between the two tables.
  EXPECT_EQ(pairwise.missing.pair_counts, listwise.missing.pair_counts);
  // A pair is answered by at most as many observations as either of its variables alone, so the
  // largest count is a diagonal one: 300 minus the fewest NA of any variable.
  EXPECT_EQ(pairwise.missing.largest_pair_count(), 300 - *std::min_element(cells.begin(), cells.end()));
  // In this survey, every pair is answered by more observations than answer all 12 variables.
  EXPECT_GT(pairwise.missing.smallest_pair_count(), complete);
}

// Without a missing value every method gives the moments of today's pass.
TEST(MissingValuesTest, CompleteDataGiveTheCompletePassWhateverTheMethod) {
  temp_dir dir;
  value_rows rows = scattered_reals(300, 4, 11);
  for (auto& row : rows)
    for (double& value : row)
      if (std::isnan(value)) value = 0.25;
  dir.write("DATA.dat", data_text(rows));
  std::vector<double> values;
  for (const auto& row : rows) values.insert(values.end(), row.begin(), row.end());
  // A direct exact pass over the row-major values is the baseline that all three methods must
  // reproduce bit for bit.
  const exact_moments_result pass = exact_moments(values.data(), 300, 4, 4, 1, 1);
  // fiml is included here: with no NA it is accepted. The "fiml not yet" case below has NA and is
  // refused.
  for (missing_method method : {missing_method::pairwise, missing_method::listwise, missing_method::fiml}) {
    data_request request;
    request.missing = method;
    const data_table table = read_data_file(dir.file("DATA.dat"), request);
    EXPECT_FALSE(table.missing.any);
    EXPECT_EQ(table.observations, 300);
    EXPECT_EQ(table.means, pass.means);
    EXPECT_EQ(table.standard_deviations, pass.deviations);
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) EXPECT_EQ(table.correlations(j, k), pass.correlations[j * 4 + k]);
    // With nothing missing, the smallest pair count and the complete count both equal all 300
    // observations.
    EXPECT_EQ(table.missing.smallest_pair_count(), 300);
    EXPECT_EQ(table.missing.complete, 300);
  }
}

// What cannot be estimated is refused with a message naming the variables.
TEST(MissingValuesTest, RefusalsNameTheVariables) {
  struct bad_case {
    const char* name;
    value_rows rows;
    missing_method method;
    const char* message;
  };
  // x is a short alias for the missing value so that the rows stay readable. In "two joint
  // answers", v1 and v3 are both answered only in rows 3 and 4. In "one joint answer", only row 6
  // answers both v2 and v3, while the other pairs have 3 rows each. In "constant where both", the
  // 3 rows answering v1 and v3 all have v1 = 1.
  const double x = missing;
  const std::vector<bad_case> cases = {
      {"no answers",
       {{1, x, 3}, {2, x, 1}, {3, x, 2}, {1, x, 1}},
       missing_method::pairwise,
       "variable v2 has no answers: every one of its values is NA"},
      {"two joint answers",
       {{1, 2, x}, {2, 1, x}, {3, 2, 2}, {1, x, 1}, {x, 3, 1}, {2, 2, x}},
       missing_method::pairwise,
       "variables v1 and v3 are both answered by 2 observations; their correlation needs at least 3"},
      {"one joint answer",
       {{1, 2, x}, {2, 1, x}, {3, x, 2}, {1, x, 1}, {2, 3, x}, {x, 2, 3}, {2, x, 3}},
       missing_method::pairwise,
       "variables v2 and v3 are both answered by 1 observation; their correlation needs at least 3"},
      {"constant where both",
       {{1, 2, 4}, {1, 1, 5}, {1, 2, 2}, {2, 3, x}, {3, x, x}, {x, 2, 3}},
       missing_method::pairwise,
       "variable v1 has the same value in all 3 observations that also answer v3; their correlation is not "
       "defined"},
      {"listwise without two complete",
       {{1, 2, x}, {2, x, 1}, {x, 2, 2}, {1, 1, 1}},
       missing_method::listwise,
       "1 of the 4 observations answer every variable; listwise deletion needs at least 2"},
      {"fiml not yet",
       {{1, 2, x}, {2, 1, 1}, {3, 2, 2}, {1, 1, 1}},
       missing_method::fiml,
       "the missing values (NA) cannot be estimated by fiml yet; use --missing pairwise or listwise"},
      {"infinity",
       {{1, 2, x}, {2, 1, 1}, {3, 2, HUGE_VAL}, {1, 1, 1}},
       missing_method::pairwise,
       "the values of variable v3 are not all finite numbers"},
  };
  for (const bad_case& each : cases) {
    SCOPED_TRACE(each.name);
    std::vector<double> values;
    for (const auto& row : each.rows) values.insert(values.end(), row.begin(), row.end());
    data_in_memory data;
    data.values = values.data();
    // Each case sets its observation count from its own rows; every case has 3 variables.
    data.observations = static_cast<long long>(each.rows.size());
    data.variables = 3;
    data.row_stride = 3;
    data.labels = {"v1", "v2", "v3"};
    data_request request;
    request.missing = each.method;
    try {
      read_data_in_memory(data, request);
      // Reached only when no data_error was thrown.
      ADD_FAILURE() << "not refused";
    } catch (const data_error& error) {
      EXPECT_EQ(std::string(error.what()), each.message);
    }
    // Index 8 is row 3, column 3. It is infinite only in the infinity case, so that case alone
    // skips the file check.
    if (std::isinf(values[8])) continue;
    // A file says the same after its name.
    temp_dir dir;
    dir.write("BAD.dat", data_text(each.rows));
    try {
      read_data_file(dir.file("BAD.dat"), request);
      ADD_FAILURE() << "file not refused";
    } catch (const data_error& error) {
      // From a file, the message is the path, ": ", then the in-memory message.
      EXPECT_EQ(std::string(error.what()), dir.file("BAD.dat") + ": " + each.message);
    }
  }
  // An analysis that cannot take a missing value says which observation has one.
  temp_dir dir;
  dir.write("SURVEY_NA.dat", survey_with_missing());
  data_request request;
  // With missing_refused set, any NA ends the read. Only the tail of the message is checked,
  // because the head names the observation.
  request.missing_refused = "scores need every answer";
  try {
    read_data_file(dir.file("SURVEY_NA.dat"), request);
    ADD_FAILURE() << "not refused";
  } catch (const data_error& error) {
    EXPECT_NE(std::string(error.what()).find("has a missing value (NA); scores need every answer"),
              std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace tarvona::testing
