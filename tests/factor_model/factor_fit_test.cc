// The fits and their statistics against an independent numpy/scipy
// computation (independent_fit.py) on a table of correlation matrices: a
// clean structure, Harman's 24 tests, a Heywood case, one factor, and the
// largest number of factors that leaves df >= 0.
#include "factor_model/factor_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "factor_model/fit_statistics.h"
#include "factor_model/fit_test_data.h"
#include "support/e2e.h"
#include "support/numpy_reference.h"

namespace tarvona::testing {
namespace {

struct fit_case {
  const char* name;
  std::function<Eigen::MatrixXd()> correlations;
  int observations;
  int factors;
  /// The first variable's uniqueness falls below the bound of minres and ml,
  /// which must name it; pa and pc have no bound and see a communality below 1.
  bool heywood;
};

std::vector<std::vector<double>> clean_loadings() {
  std::vector<std::vector<double>> loadings;
  for (int j = 0; j < 9; ++j) {
    std::vector<double> row(3, 0.05);
    row[static_cast<std::size_t>(j / 3)] = 0.55 + 0.1 * (j % 3);
    loadings.push_back(row);
  }
  return loadings;
}

// One variable that the factors explain almost wholly: its uniqueness
// would be 0.0004, below the bound of 0.005.
std::vector<std::vector<double>> heywood_loadings() {
  return {{0.9998, 0.0}, {0.7, 0.1}, {0.6, 0.2},  {0.65, 0.0},
          {0.1, 0.7},    {0.0, 0.6}, {0.2, 0.65}, {0.1, 0.55}};
}

std::vector<std::vector<double>> seven_loadings() {
  return {{0.8, 0.1, 0.0}, {0.7, 0.0, 0.2},  {0.1, 0.75, 0.0}, {0.0, 0.6, 0.1},
          {0.2, 0.1, 0.7}, {0.0, 0.2, 0.65}, {0.4, 0.4, 0.3}};
}

const std::vector<fit_case>& fit_cases() {
  static const std::vector<fit_case> cases = {
      {"clean_structure", []() -> Eigen::MatrixXd { return model_correlations(clean_loadings(), 0.03); }, 250,
       3, false},
      {"harman24", []() -> Eigen::MatrixXd { return fixture_correlations("harman24.cor"); }, 145, 4, false},
      {"heywood", []() -> Eigen::MatrixXd { return model_correlations(heywood_loadings(), 0.01); }, 200, 2,
       true},
      {"survey_one_factor", []() -> Eigen::MatrixXd { return survey_correlations(); }, 300, 1, false},
      // Seven variables leave df = 3 for three factors, and none for four.
      {"largest_df", []() -> Eigen::MatrixXd { return model_correlations(seven_loadings(), 0.02); }, 300, 3,
       false},
  };
  return cases;
}

void expect_close(double expected, double actual, double tolerance, const std::string& what) {
  EXPECT_LE(std::abs(expected - actual), tolerance) << what << ": numpy " << expected << ", ours " << actual;
}

// Five significant digits; values that the references give as 0 (or
// within rounding of it) agree absolutely.
void expect_statistic(double expected, const std::optional<double>& actual, const std::string& what) {
  if (std::isnan(expected)) {
    EXPECT_FALSE(actual.has_value()) << what << " should be undefined";
    return;
  }
  ASSERT_TRUE(actual.has_value()) << what << " is undefined; numpy gives " << expected;
  const double scale = std::max(std::abs(expected), std::abs(*actual));
  EXPECT_LE(std::abs(expected - *actual), 1e-5 * scale + 1e-9)
      << what << ": numpy " << expected << ", ours " << *actual;
}

class FitAgreesWithNumpy : public ::testing::TestWithParam<fit_method> {};

TEST_P(FitAgreesWithNumpy, OnEveryCase) {
  const fit_method method = GetParam();
  for (const fit_case& data : fit_cases()) {
    SCOPED_TRACE(data.name);
    const Eigen::MatrixXd r = data.correlations();
    temp_dir dir;
    write_plain_matrix(dir.file("r.txt"), r);
    const auto numpy = reference_values(
        run_reference_script("tests/factor_model/independent_fit.py",
                             "'" + dir.file("r.txt") + "' " + std::to_string(data.observations) + " " +
                                 std::to_string(data.factors) + " " + std::string(fit_method_name(method))));
    ASSERT_EQ(4u, numpy.size())
        << "independent_fit.py gave no results (numpy and scipy for /usr/bin/python3?)";

    const factor_fit fit = fit_factors(r, data.factors, method);
    EXPECT_TRUE(fit.converged);
    const bool bounded = method == fit_method::minres || method == fit_method::ml;
    if (data.heywood && bounded) {
      ASSERT_FALSE(fit.heywood.empty());
      EXPECT_EQ(0, fit.heywood.front());
    } else {
      EXPECT_TRUE(fit.heywood.empty());
    }
    // The reference minimises minres over the loadings, without a bound:
    // a minres Heywood case is checked for its naming only (ml's bound is
    // the same on both sides and checked in full).
    if (data.heywood && method == fit_method::minres) continue;
    const Eigen::Index p = r.rows();
    ASSERT_EQ(static_cast<std::size_t>(p * data.factors), numpy.at("loadings").size());
    for (Eigen::Index i = 0; i < p; ++i) {
      for (int k = 0; k < data.factors; ++k) {
        expect_close(numpy.at("loadings")[static_cast<std::size_t>(i * data.factors + k)], fit.loadings(i, k),
                     1e-5, "loading " + std::to_string(i) + "," + std::to_string(k));
      }
      expect_close(numpy.at("uniquenesses")[static_cast<std::size_t>(i)], fit.uniquenesses(i), 1e-5,
                   "uniqueness " + std::to_string(i));
      expect_close(numpy.at("communalities")[static_cast<std::size_t>(i)], fit.communalities(i), 1e-5,
                   "communality " + std::to_string(i));
    }

    const fit_statistics statistics = compute_fit_statistics(
        r, fit.loadings, Eigen::MatrixXd::Identity(data.factors, data.factors), data.observations);
    const std::vector<double>& expected = numpy.at("stats");
    expect_statistic(expected[0], statistics.objective, "objective");
    expect_statistic(expected[1], statistics.chi_square, "chi-square");
    expect_statistic(expected[2], statistics.df, "df");
    expect_statistic(expected[3], statistics.p_value, "p value");
    expect_statistic(expected[4], statistics.rmsea, "RMSEA");
    expect_statistic(expected[5], statistics.rmsea_lower, "RMSEA lower");
    expect_statistic(expected[6], statistics.rmsea_upper, "RMSEA upper");
    expect_statistic(expected[7], statistics.tli, "TLI");
    expect_statistic(expected[8], statistics.bic, "BIC");
    expect_statistic(expected[9], statistics.rmsr, "RMSR");
    expect_statistic(expected[10], statistics.empirical_chi_square, "empirical chi-square");
    expect_statistic(expected[11], statistics.null_chi_square, "null chi-square");
    expect_statistic(expected[12], statistics.null_df, "null df");
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, FitAgreesWithNumpy,
                         ::testing::Values(fit_method::minres, fit_method::ml, fit_method::pa,
                                           fit_method::pc),
                         [](const auto& info) { return std::string(fit_method_name(info.param)); });

TEST(FitFactorsTest, RefusesAFactorCountOutsideOneToP) {
  const Eigen::MatrixXd r = survey_correlations();
  for (int factors : {0, -1, 13}) {
    try {
      fit_factors(r, factors, fit_method::minres);
      ADD_FAILURE() << factors << " factors were accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ("the number of factors must be from 1 to 12", error.what());
    }
  }
}

TEST(FitFactorsTest, MethodNamesRoundTrip) {
  for (fit_method method :
       {fit_method::minres, fit_method::ml, fit_method::pa, fit_method::pc, fit_method::dwls, fit_method::uls}) {
    fit_method parsed = fit_method::pc;
    ASSERT_TRUE(parse_fit_method(fit_method_name(method), parsed));
    EXPECT_EQ(method, parsed);
  }
  fit_method unchanged = fit_method::ml;
  EXPECT_FALSE(parse_fit_method("wls", unchanged));
  EXPECT_FALSE(parse_fit_method("ML", unchanged));
  EXPECT_EQ(fit_method::ml, unchanged);
}

}  // namespace
}  // namespace tarvona::testing
