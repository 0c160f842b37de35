// tarvona-scales --bootstrap: alpha's interval against alpha recomputed
// here on the same drawn rows, the same bytes on 1, 2 and 3 threads, and the
// bad input it refuses with its exact messages.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <sstream>

#include "factor_retention/bootstrap_draws.h"
#include "scales/scales_test_support.h"

namespace tarvona::testing {
namespace {

using json = nlohmann::json;

// Reads the bundled survey once per call, so each test can write the same SURVEY.dat into its own
// directory.
std::string survey_data() { return read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat"); }

// The survey's values, observation after observation.
Eigen::MatrixXd survey_values() {
  // The header holds the counts n and p, then p variable names; each observation line starts with
  // its label, which is read into word and dropped.
  std::istringstream in(survey_data());
  int n = 0, p = 0;
  in >> n >> p;
  std::string word;
  for (int j = 0; j < p; ++j) in >> word;
  Eigen::MatrixXd values(n, p);
  for (int i = 0; i < n; ++i) {
    in >> word;
    for (int j = 0; j < p; ++j) in >> values(i, j);
  }
  return values;
}

// Cronbach's alpha of these columns: k/(k - 1) (1 - sum of variances / variance of the sum).
double alpha_of(const Eigen::MatrixXd& items) {
  // Using the raw cross-product matrix is enough, because the 1/(n - 1) factor of the covariance
  // cancels in trace over sum; with k = 4 this gives alpha = 4/3 (1 - trace/sum).
  const Eigen::MatrixXd centred = items.rowwise() - items.colwise().mean();
  const Eigen::MatrixXd covariance = centred.transpose() * centred;
  const double k = static_cast<double>(items.cols());
  return k / (k - 1.0) * (1.0 - covariance.trace() / covariance.sum());
}

// The run uses 40 replicates, level 0.8 and seed 9, and none are left out, so the test can rebuild
// all 40 drawn data sets itself and compare the interval ends and the standard error to 1e-10.
TEST(ScalesBootstrapTest, AlphaIntervalFromAlphaOfEachDraw) {
  temp_dir dir;
  dir.write("SURVEY.dat", survey_data());
  dir.write("keys.txt", survey_keys);
  const run_result run =
      run_scales(dir, {"survey", "--keys", "keys.txt", "--bootstrap", "40", "--level", "0.8", "--seed", "9"});
  ASSERT_EQ(0, run.exit_code) << run.errors;
  const json document = json::parse(dir.read("SURVEY.scales.json"));
  EXPECT_EQ(40, document["bootstrap"]["replicates"]);
  EXPECT_EQ(0, document["bootstrap"]["left_out"]);

  const Eigen::MatrixXd values = survey_values();
  const int first_item[] = {0, 4, 8};  // Health, Social, Work: four columns each
  for (int s = 0; s < 3; ++s) {
    SCOPED_TRACE(document["scales"][s]["name"].get<std::string>());
    std::vector<double> alphas;
    for (int b = 0; b < 40; ++b) {
      // bootstrap_rows(seed, replicate index, n) must give the same rows the program drew for
      // replicate b; drawn row i copies the four item columns of source row rows[i].
      const std::vector<long long> rows = bootstrap_rows(9, static_cast<std::uint64_t>(b), values.rows());
      Eigen::MatrixXd drawn(values.rows(), 4);
      for (Eigen::Index i = 0; i < values.rows(); ++i)
        drawn.row(i) = values.block(rows[static_cast<std::size_t>(i)], first_item[s], 1, 4);
      alphas.push_back(alpha_of(drawn));
    }
    // The standard error is taken before the sort, which only sorted_quantile needs; level 0.8
    // leaves (1 - 0.8)/2 = 0.1 in each tail, so the ends are the 0.1 and 0.9 quantiles.
    const double se = sample_standard_deviation(alphas);
    std::sort(alphas.begin(), alphas.end());
    const json& entry = document["scales"][s];
    EXPECT_NEAR(sorted_quantile(alphas, 0.1), entry["intervals"]["alpha"]["lower"].get<double>(), 1e-10);
    EXPECT_NEAR(sorted_quantile(alphas, 0.9), entry["intervals"]["alpha"]["upper"].get<double>(), 1e-10);
    EXPECT_NEAR(se, entry["standard_errors"]["alpha"].get<double>(), 1e-10);
    // For omega, only the presence of numeric intervals is checked; their values are not
    // recomputed here.
    EXPECT_TRUE(entry["intervals"]["omega_total"]["lower"].is_number());
  }
  EXPECT_TRUE(document["omega"]["intervals"]["omega_h"]["upper"].is_number());
  EXPECT_NE(std::string::npos, run.output.find("Bootstrap 80% interval of alpha: "));
  EXPECT_NE(std::string::npos, run.output.find("Bootstrap 80% interval of omega hierarchical: "));
}

// Both correlation kinds are run on 1, 2 and 3 threads, and the first run's report and JSON become
// the reference that the other two must match byte for byte.
TEST(ScalesBootstrapTest, SameBytesOnOneTwoAndThreeThreads) {
  for (const char* kind : {"pearson", "poly"}) {
    std::string first_report, first_json;
    for (const char* threads : {"1", "2", "3"}) {
      SCOPED_TRACE(std::string(kind) + ", --threads " + threads);
      temp_dir dir;
      dir.write("SURVEY.dat", survey_data());
      dir.write("keys.txt", survey_keys);
      const run_result run = run_scales(
          dir, {"survey", "--keys", "keys.txt", "--cor", kind, "--bootstrap", "16", "--threads", threads});
      ASSERT_EQ(0, run.exit_code) << run.errors;
      // first_report is declared inside the kind loop, so it is empty exactly on the first thread
      // count of each kind.
      if (first_report.empty()) {
        first_report = run.output;
        first_json = dir.read("SURVEY.scales.json");
        continue;
      }
      EXPECT_EQ(first_report, run.output);
      EXPECT_EQ(first_json, dir.read("SURVEY.scales.json"));
    }
  }
}

// Replicate counts outside 2 to 100000 and levels not strictly between 0 and 1 exit with 1 and no
// hint; --level or --seed without --bootstrap is a usage error with exit 2 and the help hint.
TEST(ScalesBootstrapTest, RefusesBadInputAndWritesNothing) {
  const std::string hint = "Try 'tarvona-scales --help' for more information.\n";
  const struct {
    std::vector<std::string> args;
    int exit_code;
    std::string message;
  } cases[] = {
      {{"--bootstrap", "1"}, 1, "tarvona-scales: a bootstrap needs from 2 to 100000 replicates, not 1\n"},
      {{"--bootstrap", "100001"}, 1, "tarvona-scales: a bootstrap needs from 2 to 100000 replicates, not 100001\n"},
      {{"--bootstrap", "10", "--level", "1"},
       1,
       "tarvona-scales: the level of the intervals must lie between 0 and 1 (0.95 for 95%), not 1\n"},
      {{"--bootstrap", "10", "--level", "-0.5"},
       1,
       "tarvona-scales: the level of the intervals must lie between 0 and 1 (0.95 for 95%), not -0.5\n"},
      {{"--level", "0.9"}, 2, "tarvona-scales: --level goes with --bootstrap\n" + hint},
      {{"--seed", "3"}, 2, "tarvona-scales: --seed goes with --bootstrap\n" + hint},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    temp_dir dir;
    dir.write("SURVEY.dat", survey_data());
    dir.write("keys.txt", survey_keys);
    std::vector<std::string> args = {"survey", "--keys", "keys.txt"};
    // The case's flags follow the dataset and keys arguments, which every case shares.
    args.insert(args.end(), c.args.begin(), c.args.end());
    const run_result run = run_scales(dir, args);
    EXPECT_EQ(c.exit_code, run.exit_code);
    EXPECT_EQ(c.message, run.errors);
    // A refused run must print no report and leave no JSON file behind.
    EXPECT_EQ("", run.output);
    EXPECT_FALSE(dir.exists("SURVEY.scales.json"));
  }
}

}  // namespace
}  // namespace tarvona::testing
