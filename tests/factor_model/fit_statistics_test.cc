// The statistics that are not defined, and why the report says so.
#include "factor_model/fit_statistics.h"

#include <gtest/gtest.h>

#include "factor_model/factor_fit.h"
#include "factor_model/fit_test_data.h"

namespace tarvona::testing {
namespace {

// All four expectations agree with ((p - k)^2 - (p + k)) / 2: 7 variables and 3 factors give (16 -
// 10)/2 = 3, and 7 and 4 give (9 - 11)/2 = -1, so a negative count is returned as it is.
TEST(FitStatisticsTest, DegreesOfFreedom) {
  EXPECT_EQ(3.0, factor_model_df(7, 3));
  EXPECT_EQ(0.0, factor_model_df(6, 3));
  EXPECT_EQ(-1.0, factor_model_df(7, 4));
  EXPECT_EQ(54.0, factor_model_df(12, 1));
}

TEST(FitStatisticsTest, NoDegreesOfFreedomLeavesTheTestsUndefined) {
  // Six variables with three factors give df = 0, as the second case above shows; N = 300 is the
  // survey's row count.
  const Eigen::MatrixXd r = survey_correlations().topLeftCorner(6, 6);
  const factor_fit fit = fit_factors(r, 3, fit_method::ml);
  const fit_statistics statistics =
      compute_fit_statistics(r, fit.loadings, Eigen::MatrixXd::Identity(3, 3), 300);
  EXPECT_EQ(0.0, statistics.df);
  ASSERT_TRUE(statistics.objective.has_value());
  ASSERT_TRUE(statistics.chi_square.has_value());
  // Every statistic that needs a positive df must be absent, while the chi-square itself and the
  // null model's chi-square stay defined.
  for (const std::optional<double>* undefined :
       {&statistics.p_value, &statistics.rmsea, &statistics.rmsea_lower, &statistics.rmsea_upper,
        &statistics.tli, &statistics.bic})
    EXPECT_FALSE(undefined->has_value());
  EXPECT_EQ("df = 0: the model reproduces any correlation matrix", statistics.undefined_reason);
  EXPECT_TRUE(statistics.null_chi_square.has_value());
}

TEST(FitStatisticsTest, TooFewObservationsLeaveTheChiSquareUndefined) {
  const Eigen::MatrixXd r = survey_correlations();
  const factor_fit fit = fit_factors(r, 2, fit_method::minres);
  // N - 1 - (2p + 5)/6 - 2K/3 = 6 - 1 - 29/6 - 4/3 < 0.
  const fit_statistics statistics =
      compute_fit_statistics(r, fit.loadings, Eigen::MatrixXd::Identity(2, 2), 6);
  EXPECT_TRUE(statistics.objective.has_value());
  // The chi-square and the RMSEA built on it are absent together, and the reason string quotes the
  // failed condition.
  EXPECT_FALSE(statistics.chi_square.has_value());
  EXPECT_FALSE(statistics.rmsea.has_value());
  EXPECT_EQ("too few observations for the chi-square (N - 1 - (2p + 5)/6 - 2K/3 <= 0)",
            statistics.undefined_reason);
}

TEST(FitStatisticsTest, AModelBeyondPositiveDefiniteHasNoObjective) {
  // Communalities above 1 make Psi negative: Sigma = L L' + Psi is then
  // not positive definite.
  const Eigen::MatrixXd r = survey_correlations().topLeftCorner(3, 3);
  Eigen::MatrixXd loadings(3, 1);
  // A loading of 1.2 gives a communality of 1.44, so that variable's uniqueness would be 1 - 1.44
  // = -0.44.
  loadings << 1.2, 0.9, 0.9;
  const fit_statistics statistics = compute_fit_statistics(r, loadings, Eigen::MatrixXd::Identity(1, 1), 300);
  EXPECT_FALSE(statistics.objective.has_value());
  EXPECT_FALSE(statistics.chi_square.has_value());
  EXPECT_EQ("the model's correlation matrix is not positive definite", statistics.undefined_reason);
  // The root mean square residual is still reported, so a failed objective does not suppress the
  // residual summary.
  EXPECT_GT(statistics.rmsr, 0.0);
}

}  // namespace
}  // namespace tarvona::testing
