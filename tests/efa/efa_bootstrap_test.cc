// tarvona-efa --bootstrap as a user runs it: the same bytes on 1, 2 and 3
// threads, intervals that cover a known population's loadings about as
// often as their level says, the determinacy and CFI against independent
// computations, and the bad input it refuses, with the exact messages.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <nlohmann/json.hpp>

#include "factor_retention/random_stream.h"
#include "support/e2e.h"

namespace tarvona::testing {
namespace {

using json = nlohmann::json;

// Reads the bundled survey from the source tree; each test writes it into its own temporary
// directory, so no run sees files another run left.
std::string survey_data() { return read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat"); }

// Runs the companion binary, not the main one, in `dir` with `args`.
run_result run_efa(const temp_dir& dir, const std::vector<std::string>& args) {
  return run_binary(TARVONA_COMPANION_BINARY, dir, args);
}

// One bootstrap setting to repeat on 1, 2 and 3 threads.
struct thread_case {
  const char* name;
  // Appended after the fixed "survey --ci --threads N".
  std::vector<std::string> args;  ///< after the data set
};

class EfaBootstrapThreadsTest : public ::testing::TestWithParam<thread_case> {};

// Each thread count gets a fresh directory and data file, so the only difference between the three
// runs is --threads.
TEST_P(EfaBootstrapThreadsTest, SameBytesOnOneTwoAndThreeThreads) {
  std::string first_report, first_json;
  for (const char* threads : {"1", "2", "3"}) {
    SCOPED_TRACE(std::string("--threads ") + threads);
    temp_dir dir;
    dir.write("SURVEY.dat", survey_data());
    std::vector<std::string> args = {"survey", "--ci", "--threads", threads};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const run_result run = run_efa(dir, args);
    ASSERT_EQ(0, run.exit_code) << run.errors;
    const std::string document = dir.read("SURVEY.efa.json");
    // An empty first_report marks the first of the three runs; its report and JSON document become
    // the reference that the 2- and 3-thread runs must equal byte for byte.
    if (first_report.empty()) {
      first_report = run.output;
      first_json = document;
      const json intervals = json::parse(document)["intervals"];
      EXPECT_EQ(intervals["replicates"], 24);
      // Fewer than 24 left out means at least one of the 24 replicates went into the intervals.
      EXPECT_LT(intervals["left_out"].get<int>(), 24);
      EXPECT_NE(std::string::npos, run.output.find("Loadings and their 90% bootstrap intervals"));
      // The first run has nothing to compare against yet.
      continue;
    }
    EXPECT_EQ(first_report, run.output);
    EXPECT_EQ(first_json, document);
  }
}

// Two settings: the Pearson/minres/oblimin path, and polychoric/ml/geominQ with 3 starts. Both use
// 24 replicates at level 0.9.
INSTANTIATE_TEST_SUITE_P(
    Cases, EfaBootstrapThreadsTest,
    ::testing::Values(thread_case{"pearson_minres_oblimin", {"-n", "3", "--bootstrap", "24", "--level", "0.9"}},
                      thread_case{"polychoric_ml_geomin",
                                  {"-n", "3", "--cor", "poly", "--method", "ml", "--rotate", "geominQ",
                                   "--starts", "3", "--bootstrap", "24", "--level", "0.9"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Three factors of four items each, loadings 0.8 to 0.5, factor
// correlations 0.3: the oblimin solution of the population is its pattern.
constexpr int simulated_items = 12;
// Twelve items over 500 rows is enough for the ML fit and the 150-replicate bootstrap below.
constexpr int simulated_observations = 500;

// item / 4 picks the block and item % 4 the loading within it. For example, item 6 is in block 1
// with loading 0.6, and population_loading(6, 0) is 0.0 because item 6 is not in block 0.
double population_loading(int item, int factor) {
  const double loadings[] = {0.8, 0.7, 0.6, 0.5};
  return item / 4 == factor ? loadings[item % 4] : 0.0;
}

// Builds a raw data file: a header "500 12", labels X1 to X12, then rows R1 to R500. The same seed
// gives the same text.
std::string simulated_data(std::uint64_t seed) {
  Eigen::Matrix3d phi = Eigen::Matrix3d::Constant(0.3);
  phi.diagonal().setOnes();
  // The lower Cholesky factor L of phi satisfies L L' = phi, so root * z has the factor
  // correlations 0.3 when z holds independent unit-variance draws.
  const Eigen::Matrix3d root = phi.llt().matrixL();
  random_stream stream(seed, 0);
  std::string text = std::to_string(simulated_observations) + " " + std::to_string(simulated_items) + " \n";
  for (int j = 0; j < simulated_items; ++j) text += "X" + std::to_string(j + 1) + " ";
  text += "\n";
  for (int i = 0; i < simulated_observations; ++i) {
    Eigen::Vector3d z;
    for (int k = 0; k < 3; ++k) z(k) = stream.normal();
    // The three factor values are drawn before the item noise in each row, so the order of
    // stream.normal() calls fixes the data for a seed.
    const Eigen::Vector3d factors = root * z;
    text += "R" + std::to_string(i + 1);
    for (int j = 0; j < simulated_items; ++j) {
      const double loading = population_loading(j, j / 4);
      // With unit-variance draws, each item has variance loading² + (1 − loading²) = 1. For
      // loading 0.8, that is 0.64 + 0.36; for 0.5, it is 0.25 + 0.75.
      const double value = loading * factors(j / 4) + std::sqrt(1.0 - loading * loading) * stream.normal();
      // Whole numbers: correlations do not change with the scale.
      text += " " + std::to_string(std::lround(value * 10000.0));
    }
    text += "\n";
  }
  return text;
}

// There are six data sets × 3 factors × 12 items = 216 intervals. The bounds 0.88 and 0.99 allow
// 191 to 213 covered.
TEST(EfaBootstrapCoverageTest, IntervalsCoverThePopulationLoadingsAtAboutTheirLevel) {
  int covered = 0, intervals = 0;
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("data set " + std::to_string(seed));
    temp_dir dir;
    dir.write("SIM.dat", simulated_data(seed));
    // --seed equals the data seed, so each data set and its bootstrap draws repeat from run to
    // run.
    const run_result run = run_efa(dir, {"sim", "-n", "3", "--method", "ml", "--bootstrap", "150", "--threads",
                                         "2", "--seed", std::to_string(seed)});
    ASSERT_EQ(0, run.exit_code) << run.errors;
    const json document = json::parse(dir.read("SIM.efa.json"));
    const json& loadings = document["loadings"];
    const json& bounds = document["intervals"]["loadings"];
    // Every one of the 150 replicates must contribute, so coverage is measured on complete
    // bootstraps.
    EXPECT_EQ(0, document["intervals"]["left_out"]);
    for (int k = 0; k < 3; ++k) {
      // The population factor of estimated factor k: where its largest loading is.
      int largest = 0;
      // Estimated factors can come out in any order, so each is matched to the block of its item
      // with the largest absolute loading. If that item is 9, the population factor is 9 / 4 = 2.
      for (int j = 1; j < simulated_items; ++j)
        if (std::abs(loadings[j][k].get<double>()) > std::abs(loadings[largest][k].get<double>())) largest = j;
      for (int j = 0; j < simulated_items; ++j) {
        // All 12 items are checked, so 8 of the 12 intervals per factor must cover a true loading
        // of 0.
        const double truth = population_loading(j, largest / 4);
        ++intervals;
        if (bounds["lower"][j][k].get<double>() <= truth && truth <= bounds["upper"][j][k].get<double>())
          ++covered;
      }
    }
  }
  // The count is integer; the cast keeps the division from truncating to 0.
  const double coverage = static_cast<double>(covered) / intervals;
  EXPECT_GE(coverage, 0.88) << covered << " of " << intervals;
  EXPECT_LE(coverage, 0.99) << covered << " of " << intervals;
}

// Harman's 24 tests with 4 ML factors; determinacy is recomputed from the fixture file and the
// document's structure matrix.
TEST(EfaDeterminacyTest, IsTheCorrelationOfEachFactorWithItsRegressionEstimate) {
  temp_dir dir;
  dir.copy_fixture("harman24.cor", "harman24.cor");
  const run_result run = run_efa(dir, {"harman", "--correlations", "harman24.cor", "--observations", "145", "-n",
                                       "4", "--method", "ml"});
  ASSERT_EQ(0, run.exit_code) << run.errors;
  const json document = json::parse(dir.read("HARMAN.efa.json"));
  // R from the file, the structure from the document: sqrt(diag(S' R^-1 S)).
  std::istringstream file(dir.read("harman24.cor"));
  // The fixture's layout is rows and columns, the column labels, then each row's label followed by
  // its values.
  int rows = 0, columns = 0;
  file >> rows >> columns;
  std::string label;
  for (int j = 0; j < columns; ++j) file >> label;
  Eigen::MatrixXd r(rows, columns);
  for (int i = 0; i < rows; ++i) {
    file >> label;
    for (int j = 0; j < columns; ++j) file >> r(i, j);
  }
  Eigen::MatrixXd structure(rows, 4);
  for (int i = 0; i < rows; ++i)
    for (int k = 0; k < 4; ++k) structure(i, k) = document["structure"][i][k].get<double>();
  // The LDLT solve gives R⁻¹ S without forming the inverse; the diagonal of S' R⁻¹ S holds the
  // squared determinacy of each factor.
  const Eigen::MatrixXd explained = structure.transpose() * r.ldlt().solve(structure);
  ASSERT_EQ(4u, document["determinacy"].size());
  for (int k = 0; k < 4; ++k)
    EXPECT_NEAR(std::sqrt(explained(k, k)), document["determinacy"][k].get<double>(), 1e-6) << k;
  EXPECT_NE(std::string::npos, run.output.find("Factor score determinacy"));

  // Bentler's CFI from the chi-squares the document gives.
  const json& fit = document["fit"];
  // Each chi-square is reduced by its df. For example, a model at 300 on 200 df gives 100, and a
  // null at 2000 on 250 gives 1750, so CFI is 1 − 100/1750 ≈ 0.943.
  const double model = fit["chi_square"].get<double>() - fit["df"].get<double>();
  const double null = fit["null_chi_square"].get<double>() - fit["null_df"].get<double>();
  EXPECT_NEAR(1.0 - std::max(model, 0.0) / std::max({null, model, 0.0}), fit["cfi"].get<double>(), 1e-12);
  // Without --bootstrap, the document holds null for the intervals.
  EXPECT_EQ(nullptr, document["intervals"]);
}

// A refused argument: exit code 1 for values out of range or a bootstrap of a matrix, and 2 for
// usage errors, which also print the hint.
struct bad_input_case {
  const char* name;
  std::vector<std::string> args;
  int exit_code;
  std::string message;  ///< the whole of standard error
};

class EfaBootstrapErrorTest : public ::testing::TestWithParam<bad_input_case> {};

// Both the survey and the matrix are present, so only the arguments can cause the failure. Nothing
// may reach standard output, and neither result file may be written.
TEST_P(EfaBootstrapErrorTest, EndsWithItsMessageAndWritesNothing) {
  const bad_input_case& data = GetParam();
  temp_dir dir;
  dir.write("SURVEY.dat", survey_data());
  dir.copy_fixture("harman24.cor", "harman24.cor");
  const run_result run = run_efa(dir, data.args);
  EXPECT_EQ(data.exit_code, run.exit_code);
  EXPECT_EQ(data.message, run.errors);
  EXPECT_EQ("", run.output);
  EXPECT_FALSE(dir.exists("SURVEY.epa"));
  EXPECT_FALSE(dir.exists("SURVEY.efa.json"));
}

// Appended to the standard error of exit-code-2 cases only.
const std::string hint = "Try 'tarvona-efa --help' for more information.\n";

// The rules: 2 to 100000 replicates; a level strictly between 0 and 1 (95 is refused, not read as
// a percentage); no bootstrap with --correlations; and --level and --ci only with --bootstrap.
INSTANTIATE_TEST_SUITE_P(
    Cases, EfaBootstrapErrorTest,
    ::testing::Values(
        bad_input_case{"one_replicate",
                       {"survey", "-n", "3", "--bootstrap", "1"},
                       1,
                       "tarvona-efa: a bootstrap needs from 2 to 100000 replicates, not 1\n"},
        bad_input_case{"too_many_replicates",
                       {"survey", "-n", "3", "--bootstrap", "100001"},
                       1,
                       "tarvona-efa: a bootstrap needs from 2 to 100000 replicates, not 100001\n"},
        bad_input_case{"level_one",
                       {"survey", "-n", "3", "--bootstrap", "10", "--level", "1"},
                       1,
                       "tarvona-efa: the level of the intervals must lie between 0 and 1 (0.95 for 95%), not 1\n"},
        bad_input_case{"level_zero",
                       {"survey", "-n", "3", "--bootstrap", "10", "--level", "0"},
                       1,
                       "tarvona-efa: the level of the intervals must lie between 0 and 1 (0.95 for 95%), not 0\n"},
        bad_input_case{"level_percent",
                       {"survey", "-n", "3", "--bootstrap", "10", "--level", "95"},
                       1,
                       "tarvona-efa: the level of the intervals must lie between 0 and 1 (0.95 for 95%), not 95\n"},
        bad_input_case{"bootstrap_of_a_matrix",
                       {"survey", "--correlations", "harman24.cor", "--observations", "145", "--bootstrap", "10"},
                       1,
                       "tarvona-efa: a bootstrap draws from the data set's observations; --correlations gives "
                       "none\n"},
        bad_input_case{"level_not_a_number",
                       {"survey", "--bootstrap", "10", "--level", "high"},
                       2,
                       "tarvona-efa: --level: not a number: high\n" + hint},
        bad_input_case{"level_without_bootstrap",
                       {"survey", "--level", "0.9"},
                       2,
                       "tarvona-efa: --level goes with --bootstrap\n" + hint},
        bad_input_case{"intervals_without_bootstrap",
                       {"survey", "--ci"},
                       2,
                       "tarvona-efa: --ci prints the intervals of a bootstrap: give --bootstrap N\n" + hint}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvona::testing
