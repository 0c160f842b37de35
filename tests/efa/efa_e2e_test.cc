// tarvona-efa run as a user runs it, on the bundled survey and on Harman's
// 24 tests typed as a correlation matrix: the JSON document against an
// independent numpy/scipy fit, the files against the document, the scores
// against numpy, and the report's text.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "matrix/matrix.h"
#include "support/e2e.h"
#include "support/numpy_reference.h"

namespace tarvona::testing {
namespace {

using json = nlohmann::json;

std::string survey_data() { return read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat"); }

run_result run_efa(const temp_dir& dir, const std::vector<std::string>& args) {
  return run_binary(TARVONA_COMPANION_BINARY, dir, args);
}

json read_json(const temp_dir& dir, const std::string& name) { return json::parse(dir.read(name)); }

struct json_case {
  const char* name;
  std::vector<std::string> args;  ///< after the data set
  const char* reference_input;    ///< for independent_fit.py: the data or matrix file in the directory
  int observations;
  int factors;
  const char* method;
};

class EfaJsonTest : public ::testing::TestWithParam<json_case> {};

TEST_P(EfaJsonTest, AgreesWithAnIndependentFit) {
  const json_case& data = GetParam();
  temp_dir dir;
  dir.write("SURVEY.dat", survey_data());
  dir.copy_fixture("harman24.cor", "harman24.cor");
  std::vector<std::string> args = {"survey"};
  args.insert(args.end(), data.args.begin(), data.args.end());
  const run_result run = run_efa(dir, args);
  ASSERT_EQ(0, run.exit_code) << run.errors;
  const json document = read_json(dir, "SURVEY.efa.json");
  const auto numpy = reference_values(run_reference_script(
      "tests/factor_model/independent_fit.py", "'" + dir.file(data.reference_input) + "' " +
                                                   std::to_string(data.observations) + " " +
                                                   std::to_string(data.factors) + " " + data.method));
  ASSERT_EQ(4u, numpy.size()) << "independent_fit.py gave no results";

  EXPECT_EQ(data.method, document["method"]);
  EXPECT_EQ(data.factors, document["factors"]);
  EXPECT_EQ(data.observations, document["observations"]);
  EXPECT_TRUE(document["converged"].get<bool>());
  const std::size_t p = document["variables"].size();
  for (std::size_t i = 0; i < p; ++i) {
    for (std::size_t k = 0; k < static_cast<std::size_t>(data.factors); ++k) {
      EXPECT_NEAR(numpy.at("loadings")[i * static_cast<std::size_t>(data.factors) + k],
                  document["loadings"][i][k].get<double>(), 1e-5)
          << "loading " << i << "," << k;
    }
    EXPECT_NEAR(numpy.at("uniquenesses")[i], document["uniquenesses"][i].get<double>(), 1e-5);
  }
  const char* keys[] = {"objective",
                        "chi_square",
                        "df",
                        "p_value",
                        "rmsea",
                        "rmsea_lower",
                        "rmsea_upper",
                        "tli",
                        "bic",
                        "rmsr",
                        "empirical_chi_square",
                        "null_chi_square",
                        "null_df"};
  const json& fit = document["fit"];
  for (std::size_t s = 0; s < std::size(keys); ++s) {
    const std::string key = keys[s];
    const json& value = key == "rmsea_lower"   ? fit["rmsea_ci"][0]
                        : key == "rmsea_upper" ? fit["rmsea_ci"][1]
                                               : fit[key];
    const double expected = numpy.at("stats")[s];
    ASSERT_TRUE(value.is_number()) << key;
    const double actual = value.get<double>();
    EXPECT_LE(std::abs(expected - actual), 1e-5 * std::max(std::abs(expected), std::abs(actual)) + 1e-9)
        << key << ": numpy " << expected << ", tarvona-efa " << actual;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EfaJsonTest,
    ::testing::Values(
        json_case{"survey_minres", {"--factors", "3", "--rotate", "none"}, "SURVEY.dat", 300, 3, "minres"},
        json_case{"survey_ml_one_factor", {"-n", "1", "--method", "ml"}, "SURVEY.dat", 300, 1, "ml"},
        json_case{"harman_ml",
                  {"--correlations", "harman24.cor", "--observations", "145", "-n", "4", "--method", "ml",
                   "--rotate", "none"},
                  "harman24.cor",
                  145,
                  4,
                  "ml"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvona::testing
