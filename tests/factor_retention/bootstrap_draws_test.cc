// The bootstrap's draws and summaries: rows from the replicate's stream
// alone, and R's default quantiles.
#include <gtest/gtest.h>

#include "factor_retention/bootstrap_draws.h"
#include "factor_retention/random_stream.h"

namespace tarvona::testing {
namespace {

TEST(BootstrapDrawsTest, RowsComeFromTheReplicatesOwnStream) {
  const std::vector<long long> rows = bootstrap_rows(7, 3, 50);
  ASSERT_EQ(50u, rows.size());
  random_stream stream(7, 3);
  for (long long row : rows) EXPECT_EQ(static_cast<long long>(stream.uniform() * 50.0), row);
  EXPECT_NE(rows, bootstrap_rows(7, 4, 50));
}

TEST(BootstrapDrawsTest, QuantilesInterpolateAsRsDefault) {
  // quantile(c(1, 2, 4, 8, 16), c(0, 0.025, 0.3, 0.975, 1)) in R.
  const std::vector<double> sorted = {1.0, 2.0, 4.0, 8.0, 16.0};
  const std::pair<double, double> cases[] = {{0.0, 1.0}, {0.025, 1.1}, {0.3, 2.4}, {0.975, 15.2}, {1.0, 16.0}};
  for (const auto& [q, expected] : cases) EXPECT_NEAR(expected, sorted_quantile(sorted, q), 1e-12) << q;
  // sd(c(1, 2, 4, 8, 16)) in R.
  EXPECT_NEAR(6.0991802727907629, sample_standard_deviation({1.0, 2.0, 4.0, 8.0, 16.0}), 1e-14);
}

}  // namespace
}  // namespace tarvona::testing
