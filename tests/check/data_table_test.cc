// A data set read from a raw data file or from memory: the correlations are
// the ones tarvona itself writes, and the value tokens it reads only in part
// are recognised.
#include "data_set/data_table.h"

#include <gtest/gtest.h>

#include <limits>

#include "check/check_test_data.h"
#include "data_set/number_token.h"
#include "matrix/matrix.h"
#include "support/e2e.h"
#include "text/number_text.h"

namespace tarvona::testing {
namespace {

// tarvona's .cor holds the correlations rounded to 6 significant digits; the
// scan's correlations print the same text, odd tokens and all.
TEST(DataTableTest, CorrelationsAreTheProgramsOwn) {
  std::string data = model_data(301, simple_structure(2, 3, 0.6), 41);
  data.replace(data.find("\nO7 ") + 4, 0, "NA");  // a token read as 0 by both
  for (const char* file : {"DATA.dat", "SURVEY.dat"}) {
    SCOPED_TRACE(file);
    temp_dir dir;
    if (std::string(file) == "DATA.dat") {
      dir.write(file, data);
    } else {
      dir.write(file, read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat"));
    }
    const std::string base = std::string(file).substr(0, std::string(file).find('.'));
    ASSERT_EQ(0, run_tarvona_binary(dir, {base, "-N1"}).exit_code);
    const matrix written = matrix::from_file(dir.file(base + ".cor"));
    const data_table scan = read_data_file(dir.file(file));
    ASSERT_EQ(written.nrows(), scan.variables);
    for (int j = 0; j < scan.variables; ++j) {
      EXPECT_EQ(written.getcollab(j), scan.labels[static_cast<std::size_t>(j)]);
      for (int k = 0; k < scan.variables; ++k) {
        EXPECT_EQ(std::string(format_general(written.val(j, k), 6).view()),
                  std::string(format_general(scan.correlations(j, k), 6).view()))
            << j << ", " << k;
      }
    }
  }
}

TEST(DataTableTest, WholeNumbersAndTheirPrefixes) {
  const std::pair<const char*, std::size_t> cases[] = {
      {"12", 2},   {"-1.5", 4}, {"+.5", 3}, {"5.", 2},    {"1e5", 3}, {"1E-05", 5}, {"3,5", 1},
      {"1.5x", 3}, {"1e", 1},   {"1e+", 1}, {"NA", 0},    {".", 0},   {"-", 0},     {"inf", 0},
      {"nan", 0},  {"0x1A", 1}, {"--1", 0}, {"1.2.3", 3}, {"e5", 0},  {"+-1", 0},
  };
  for (const auto& [token, length] : cases) {
    EXPECT_EQ(length, number_prefix_length(token)) << token;
    EXPECT_EQ(length == std::string_view(token).size(), is_whole_number(token)) << token;
    // The prefix is exactly what to_number reads.
    EXPECT_EQ(to_number(token), to_number(std::string_view(token).substr(0, length))) << token;
  }
}

// Line numbers count line feeds only: a CR LF ends a line, a lone CR joins
// its neighbours into one token, as the token reader sees the file.
TEST(DataTableTest, OddValuesCarryTheirLines) {
  temp_dir dir;
  dir.write("DATA.dat", "3 2\r\nA B\r\nx 1 ?\r\n\ny 2\rx 4\nz\n3\nn/a\n");
  const data_table scan = read_data_file(dir.file("DATA.dat"));
  ASSERT_EQ(3, scan.odd_value_count);
  const std::vector<std::pair<long long, std::string>> expected = {{3, "?"}, {5, "2x"}, {8, "n/a"}};
  ASSERT_EQ(expected.size(), scan.first_odd_values.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(expected[i].first, scan.first_odd_values[i].line) << i;
    EXPECT_EQ(expected[i].second, scan.first_odd_values[i].text) << i;
  }
}

// Counts the observations a pass shows and keeps the last one.
struct recording_visitor : observation_visitor {
  int seen = 0;
  std::string last_label;
  std::vector<double> last_values;
  int width = 0;
  explicit recording_visitor(int values) : width(values) {}
  void visit(std::string_view label, const double* values) override {
    ++seen;
    last_label.assign(label);
    last_values.assign(values, values + width);
  }
};

// The same values from the file, and from memory in row and column order,
// give the same bits; a pass over some variables gives their bits of the
// whole pass, and its visitor sees every observation's measured values.
TEST(DataTableTest, MemoryAndFileAgreeToTheBit) {
  temp_dir dir;
  dir.write("DATA.dat", model_data(157, simple_structure(2, 3, 0.7), 5));
  const data_table file = read_data_file(dir.file("DATA.dat"));
  const matrix values = matrix::from_file(dir.file("DATA.dat"));
  const int n = values.nrows();
  const int p = values.ncols();
  std::vector<double> rows(static_cast<std::size_t>(n) * p), columns(rows.size());
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) {
      rows[static_cast<std::size_t>(i) * p + j] = values.val(i, j);
      columns[static_cast<std::size_t>(j) * n + i] = values.val(i, j);
    }
  data_in_memory in_rows{rows.data(), n, p, p, 1, file.labels, {}};
  data_in_memory in_columns{columns.data(), n, p, 1, n, file.labels, {}};
  for (const data_in_memory* memory : {&in_rows, &in_columns}) {
    const data_table table = read_data_in_memory(*memory);
    EXPECT_TRUE(table.file_name.empty());
    EXPECT_EQ(file.means, table.means);
    EXPECT_EQ(file.standard_deviations, table.standard_deviations);
    EXPECT_EQ(file.minima, table.minima);
    EXPECT_EQ(file.maxima, table.maxima);
    EXPECT_EQ(file.correlations, table.correlations);
  }

  recording_visitor seen(2);
  data_request request;
  request.variables = {1, 4};
  request.visitor = &seen;
  request.threads = 1;
  const data_table part = read_data_in_memory(in_columns, request);
  EXPECT_EQ(n, seen.seen);
  EXPECT_EQ(std::to_string(n), seen.last_label);
  EXPECT_EQ((std::vector<double>{values.val(n - 1, 1), values.val(n - 1, 4)}), seen.last_values);
  ASSERT_EQ(2, part.correlations.rows());
  EXPECT_EQ(file.correlations(1, 4), part.correlations(0, 1));
  EXPECT_EQ(file.standard_deviations[4], part.standard_deviations[1]);
}

TEST(DataTableTest, MemoryRefusals) {
  // NaN is a missing value; an infinity is refused.
  const double infinity = std::numeric_limits<double>::infinity();
  const std::vector<double> good = {1, 2, 2, 1, 3, 5};
  const std::vector<double> bad = {1, 2, 2, infinity, 3, 5};
  struct refusal {
    const std::vector<double>* values;
    long long observations;
    std::vector<std::string> labels;
    const char* message;
  };
  const refusal cases[] = {
      {&good, 1, {"a", "b"}, "1 observation; at least 2 are needed"},
      {&good, 3, {"a"}, "1 variable; at least 2 are needed"},
      {&good, 2, {"a", "b", "c"}, "3 labels for 2 variables"},
      {&bad,
       3,
       {"first", "a label longer than ten bytes"},
       "the values of variable a label longer than ten bytes are not all finite numbers"},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.message);
    const int p = c.labels.size() == 1 ? 1 : 2;
    data_in_memory data{c.values->data(), c.observations, p, 2, 1, c.labels, {}};
    if (std::string(c.message).find("labels for") != std::string::npos) data.variables = 2;
    try {
      read_data_in_memory(data);
      ADD_FAILURE() << "not refused";
    } catch (const data_error& error) {
      EXPECT_EQ(c.message, std::string(error.what()));
    }
  }
}

}  // namespace
}  // namespace tarvona::testing
