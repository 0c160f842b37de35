// tarvona-efa --cor poly --method dwls|uls against lavaan's efa(ordered =
// TRUE, estimator = "WLSMV" / "ULSMV") on the first eight survey items,
// two factors, geomin and oblimin as efa() sets them, and the fit of one
// factor, which does not fit (numbers stored by tests/data/ordinal_lavaan.R).
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/e2e.h"
#include "support/numpy_reference.h"

namespace tarvona::testing {
namespace {

using json = nlohmann::json;

/// The first eight columns of the survey as a data set of their own.
std::string eight_items() {
  // Reads the survey as whitespace-separated tokens, starting with the header's row and column
  // counts.
  std::istringstream in(read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat"));
  int rows = 0, columns = 0;
  in >> rows >> columns;
  // The new header keeps the row count and declares 8 columns.
  std::string text = std::to_string(rows) + " 8\n", word;
  // The labels row has one token per column; only the first eight are kept.
  for (int j = 0; j < columns; ++j) {
    in >> word;
    if (j < 8) text += word + " ";
  }
  text += "\n";
  // Each data row has a row label plus `columns` values, hence j runs to columns inclusive. j <= 8
  // keeps the label and the first eight values: with 12 columns, tokens 0 to 8 of 13.
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j <= columns; ++j) {
      in >> word;
      if (j <= 8) text += word + " ";
    }
    text += "\n";
  }
  return text;
}

// Writes EIGHT.dat and fits it with polychoric correlations, the given factor count and the extra
// arguments. It stores standard output in *report when asked, then returns the parsed
// EIGHT.efa.json. A non-zero exit is reported, but the JSON is still read.
json run_eight(const temp_dir& dir, const std::string& factors, const std::vector<std::string>& more,
               std::string* report = nullptr) {
  dir.write("EIGHT.dat", eight_items());
  std::vector<std::string> args = {"EIGHT", "--cor", "poly", "--factors", factors};
  args.insert(args.end(), more.begin(), more.end());
  const run_result run = run_binary(TARVONA_COMPANION_BINARY, dir, args);
  EXPECT_EQ(0, run.exit_code) << run.errors;
  if (report != nullptr) *report = run.output;
  return json::parse(dir.read("EIGHT.efa.json"));
}

/// The fit against lavaan's fitMeasures, in the order the R script asks for
/// them.
void expect_fit(const json& fit, const std::vector<double>& lavaan, bool dwls) {
  // The R script writes 27 measures. The 21 pairs below use indices 0, 1, 3–14, 17–22 and 26.
  // Index 2 is checked separately for DWLS, and 15, 16 and 23–25 are not compared.
  ASSERT_EQ(lavaan.size(), 27u);
  const json& scaled = fit["scaled"];
  // Each pair holds lavaan's measure name and our JSON value for it.
  const std::vector<std::pair<const char*, json>> ours = {
      {"chisq", fit["chi_square"]},
      {"df", fit["df"]},
      {"chisq.scaled", scaled["chi_square"]},
      {"df.scaled", scaled["df"]},
      {"pvalue.scaled", scaled["p_value"]},
      {"chisq.scaling.factor", scaled["scaling_factor"]},
      {"baseline.chisq", fit["null_chi_square"]},
      {"baseline.df", fit["null_df"]},
      {"baseline.chisq.scaled", scaled["null_chi_square"]},
      {"baseline.df.scaled", scaled["null_df"]},
      {"cfi", fit["cfi"]},
      {"tli", fit["tli"]},
      {"cfi.scaled", scaled["cfi"]},
      {"tli.scaled", scaled["tli"]},
      {"rmsea", fit["rmsea"]},
      {"rmsea.ci.lower", fit["rmsea_ci"][0]},
      {"rmsea.ci.upper", fit["rmsea_ci"][1]},
      {"rmsea.scaled", scaled["rmsea"]},
      {"rmsea.ci.lower.scaled", scaled["rmsea_ci"][0]},
      {"rmsea.ci.upper.scaled", scaled["rmsea_ci"][1]},
      {"srmr", fit["srmr"]}};
  // places[s] is the index in lavaan's vector of ours[s]. For example, ours[14] ("rmsea") is
  // compared with lavaan[17].
  const int places[] = {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18, 19, 20, 21, 22, 26};
  for (std::size_t s = 0; s < ours.size(); ++s) {
    const double expected = lavaan[static_cast<std::size_t>(places[s])];
    // A statistic that is null or absent stops the check and names the measure, instead of failing
    // inside get<double>.
    ASSERT_TRUE(ours[s].second.is_number()) << ours[s].first;
    const double actual = ours[s].second.get<double>();
    // Relative tolerance of 1e-5 plus an absolute 1e-7, so an expected value of 0 still gets a
    // tolerance of 1e-7 rather than none.
    EXPECT_NEAR(actual, expected, 1e-5 * std::fabs(expected) + 1e-7) << ours[s].first;
  }
  // lavaan gives the standard test's p value for DWLS alone.
  if (dwls) {
    // Only DWLS has a standard-test p value to compare; under ULS ours must be null.
    EXPECT_NEAR(fit["p_value"].get<double>(), lavaan[2], 1e-5 * lavaan[2] + 1e-12);
  } else {
    EXPECT_TRUE(fit["p_value"].is_null());
  }
}

// Names a reference case. The name is the prefix of its keys (name + "_fit", "_loadings", …), and
// args[1] must be the method, since the test reads it to choose DWLS.
struct lavaan_case {
  const char* name;  ///< the reference's prefix
  std::vector<std::string> args;
};

class EfaOrdinalTest : public ::testing::TestWithParam<lavaan_case> {};

TEST_P(EfaOrdinalTest, MatchesLavaan) {
  const lavaan_case& data = GetParam();
  // Maps each named block of ordinal_lavaan.txt to its list of numbers.
  const auto reference = reference_values(read_file(std::string(TARVONA_TEST_DATA) + "/ordinal_lavaan.txt"));
  const std::string name = data.name;
  temp_dir dir;
  const json document = run_eight(dir, "2", data.args);
  EXPECT_TRUE(document["converged"].get<bool>());
  // data.args[1] holds the method because every case below starts with "--method".
  expect_fit(document["fit"], reference.at(name + "_fit"), data.args[1] == "dwls");

  // lavaan orders and signs the factors its own way: match each of ours
  // with its column.
  const std::vector<double>& loadings = reference.at(name + "_loadings");
  // 8 items by 2 factors, row by row: item i, factor k is loadings[i * 2 + k].
  ASSERT_EQ(loadings.size(), 16u);
  // Tries both pairings of our factors with lavaan's columns (order 1 swaps them). It signs each
  // of our columns by its dot product with the matched column, then keeps the pairing whose
  // largest absolute difference is smallest.
  int best_order = 0;
  double best = INFINITY;
  std::vector<double> sign(2, 1.0);
  for (int order = 0; order < 2; ++order) {
    std::vector<double> signs(2);
    double largest = 0.0;
    for (std::size_t k = 0; k < 2; ++k) {
      const std::size_t theirs = order == 0 ? k : 1 - k;
      double dot = 0.0;
      for (std::size_t i = 0; i < 8; ++i) dot += document["loadings"][i][k].get<double>() * loadings[i * 2 + theirs];
      signs[k] = dot < 0.0 ? -1.0 : 1.0;
      for (std::size_t i = 0; i < 8; ++i)
        largest = std::fmax(largest, std::fabs(signs[k] * document["loadings"][i][k].get<double>() -
                                                loadings[i * 2 + theirs]));
    }
    if (largest < best) {
      best = largest;
      best_order = order;
      sign = signs;
    }
  }
  // The pairing and signs found above must make every loading agree within 1e-4. Uniquenesses need
  // no matching, since they belong to items, not factors.
  for (std::size_t i = 0; i < 8; ++i) {
    for (std::size_t k = 0; k < 2; ++k) {
      const std::size_t theirs = best_order == 0 ? k : 1 - k;
      EXPECT_NEAR(sign[k] * document["loadings"][i][k].get<double>(), loadings[i * 2 + theirs], 1e-4)
          << "loading " << i << ", " << k;
    }
    EXPECT_NEAR(document["uniquenesses"][i].get<double>(), reference.at(name + "_residual_variances")[i], 1e-5)
        << "residual variance " << i;
  }
  // Flipping one factor's sign flips the factor correlation, while flipping both leaves it.
  // Swapping the two factors does not change the off-diagonal of a 2 x 2 phi.
  EXPECT_NEAR(sign[0] * sign[1] * document["phi"][0][1].get<double>(), reference.at(name + "_phi")[0], 1e-4);
  // The robust standard errors: lavaan stops its rotation at a gradient of
  // 1e-5 and its errors move from one run of its random starts to the next
  // (oblimin's phi error from 0.0628 to 0.0641 in four runs); the exact
  // sandwich is checked with one factor.
  const json& errors = document["standard_errors"];
  // Errors are taken unsigned but follow the same column pairing. Per the note above, they get 2%
  // for loadings and 4% for phi.
  const std::vector<double>& loading_errors = reference.at(name + "_loading_se");
  for (std::size_t i = 0; i < 8; ++i) {
    for (std::size_t k = 0; k < 2; ++k) {
      const double expected = loading_errors[i * 2 + (best_order == 0 ? k : 1 - k)];
      EXPECT_NEAR(errors["loadings"][i][k].get<double>(), expected, 0.02 * expected) << "error " << i << ", " << k;
    }
  }
  const double phi_error = reference.at(name + "_phi_se")[0];
  EXPECT_NEAR(errors["phi"][0][1].get<double>(), phi_error, 0.04 * phi_error);
  // The thresholds are the items' own (saturated).
  const std::vector<double>& thresholds = reference.at("gamma_thresholds");
  EXPECT_NEAR(document["thresholds"]["SLEEP"][0].get<double>(), thresholds[0], 1e-12);
  EXPECT_NEAR(document["thresholds"]["FRIENDS"][5].get<double>(), thresholds[29], 1e-12);
}

// The geomin cases pass epsilon 0.001 and 30 random starts; the oblimin cases use the defaults.
INSTANTIATE_TEST_SUITE_P(
    Cases, EfaOrdinalTest,
    ::testing::Values(
        lavaan_case{"wlsmv_geomin", {"--method", "dwls", "--rotate", "geominQ", "--epsilon", "0.001", "--starts", "30"}},
        lavaan_case{"wlsmv_oblimin", {"--method", "dwls", "--rotate", "oblimin"}},
        lavaan_case{"ulsmv_geomin", {"--method", "uls", "--rotate", "geominQ", "--epsilon", "0.001", "--starts", "30"}},
        lavaan_case{"ulsmv_oblimin", {"--method", "uls", "--rotate", "oblimin"}}),
    [](const auto& info) { return std::string(info.param.name); });

// With one factor there is no rotation or factor order to match, so the loading errors are held to
// 1e-5 relative.
TEST(EfaOrdinalFitTest, OneFactorMatchesLavaan) {
  const auto reference = reference_values(read_file(std::string(TARVONA_TEST_DATA) + "/ordinal_lavaan.txt"));
  for (const char* method : {"dwls", "uls"}) {
    temp_dir dir;
    std::string report;
    const json document = run_eight(dir, "1", {"--method", method}, &report);
    // The reference keys use lavaan's estimator names: dwls maps to wlsmv and uls to ulsmv.
    const std::string name = std::string(method) == "dwls" ? "wlsmv" : "ulsmv";
    SCOPED_TRACE(method);
    EXPECT_EQ(document["fit"]["estimator"], std::string(method) == "dwls" ? "WLSMV" : "ULSMV");
    expect_fit(document["fit"], reference.at(name + "_one_fit"), std::string(method) == "dwls");
    const std::vector<double>& errors = reference.at(name + "_one_loading_se");
    for (std::size_t i = 0; i < 8; ++i)
      EXPECT_NEAR(document["standard_errors"]["loadings"][i][0].get<double>(), errors[i], 1e-5 * errors[i]) << i;
    if (std::string(method) == "dwls") {
      // Cuts the printed report from the newline before "Fit" up to, but not including, the
      // newline before "Factor score determinacy".
      const std::string fit =
          report.substr(report.find("\nFit"), report.find("\nFactor score determinacy") - report.find("\nFit"));
      // Compared character for character, so any change to the layout or rounding of the WLSMV fit
      // table fails here.
      EXPECT_EQ(fit,
                "\nFit (WLSMV: the robust column is the mean- and variance-adjusted test, scaled and shifted)\n"
                "                                      Standard        Robust\n"
                "  Chi-square                            557.60        488.34\n"
                "  Degrees of freedom                        20            20\n"
                "  p                                   < 0.0001      < 0.0001\n"
                "  Scaling factor, shift                          1.159, 7.43\n"
                "  CFI                                   0.7106        0.6087\n"
                "  Tucker-Lewis index                    0.5948        0.4521\n"
                "  RMSEA                                 0.2998        0.2799\n"
                "  RMSEA 90% interval               0.279-0.322   0.259-0.302\n"
                "  Null model chi-square                1885.46       1224.78\n"
                "  SRMR: 0.2063\n"
                "  Root mean square of the off-diagonal residuals (RMSR): 0.2339\n");
    }
  }
}

}  // namespace
}  // namespace tarvona::testing
