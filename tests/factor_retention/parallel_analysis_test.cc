// Parallel analysis: quantiles by the stated rule, results that no thread
// count changes, and the Wishart route drawing the same distribution as the
// plain simulation of normal data.
#include "factor_retention/parallel_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tarvona {
namespace {

TEST(ParallelAnalysisTest, QuantilesInterpolateBetweenOrderStatistics) {
  struct quantile_case {
    std::vector<double> values;
    double q;
    double expected;
  };
  const quantile_case cases[] = {
      {{4, 1, 3, 2}, 0.5, 2.5}, {{4, 1, 3, 2}, 0.95, 3.85}, {{4, 1, 3, 2}, 0.0, 1.0},
      {{4, 1, 3, 2}, 1.0, 4.0}, {{7}, 0.95, 7.0},           {{10, 0}, 0.25, 2.5},
  };
  for (quantile_case c : cases) EXPECT_DOUBLE_EQ(c.expected, sample_quantile(c.values, c.q)) << c.q;
}

TEST(ParallelAnalysisTest, ThreadCountChangesNoBit) {
  for (simulation_method method : {simulation_method::plain, simulation_method::wishart}) {
    parallel_settings settings{.observations = 40, .variables = 5, .iterations = 37, .seed = 9};
    settings.threads = 1;
    const simulated_eigenvalues one = simulate_eigenvalues(settings, method);
    settings.threads = 3;
    const simulated_eigenvalues three = simulate_eigenvalues(settings, method);
    EXPECT_EQ(one.components, three.components);
    EXPECT_EQ(one.factors, three.factors);
    EXPECT_EQ(37u * 5u, one.factors.size());
  }
}

// The two-sample Kolmogorov-Smirnov distance of two samples.
double ks_distance(std::vector<double> a, std::vector<double> b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  std::size_t i = 0;
  std::size_t j = 0;
  double largest = 0.0;
  while (i < a.size() && j < b.size()) {
    const double x = std::min(a[i], b[j]);
    while (i < a.size() && a[i] <= x) ++i;
    while (j < b.size() && b[j] <= x) ++j;
    largest =
        std::max(largest, std::abs(static_cast<double>(i) / a.size() - static_cast<double>(j) / b.size()));
  }
  return largest;
}

std::vector<double> position(const std::vector<double>& eigenvalues, int variables, int k) {
  std::vector<double> column;
  for (std::size_t at = static_cast<std::size_t>(k); at < eigenvalues.size();
       at += static_cast<std::size_t>(variables))
    column.push_back(eigenvalues[at]);
  return column;
}

// The order statistics that bound a quantile with about 99.99% confidence:
// ranks N q -+ 4 sqrt(N q (1 - q)).
std::pair<double, double> quantile_bounds(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  const double n = static_cast<double>(values.size());
  const double spread = 4.0 * std::sqrt(n * q * (1.0 - q));
  const auto rank = [&](double r) { return values[static_cast<std::size_t>(std::clamp(r, 0.0, n - 1))]; };
  return {rank(n * q - spread), rank(n * q + spread)};
}

// Each eigenvalue position of both analyses: the distributions of the two
// routes agree by a Kolmogorov-Smirnov test at the 0.1% level, and their
// 0.95 quantiles lie within each other's sampling error. A sample of 12
// makes a chi-square with one degree of freedom too many or too few show.
TEST(ParallelAnalysisTest, WishartDrawsAgreeWithThePlainSimulation) {
  const int variables = 6;
  const int iterations = 6000;
  const parallel_settings plain_settings{
      .observations = 12, .variables = variables, .iterations = iterations, .seed = 1, .threads = 2};
  parallel_settings wishart_settings = plain_settings;
  wishart_settings.seed = 2;  // independent samples
  const simulated_eigenvalues plain = simulate_eigenvalues(plain_settings, simulation_method::plain);
  const simulated_eigenvalues wishart = simulate_eigenvalues(wishart_settings, simulation_method::wishart);
  const double critical = 1.95 * std::sqrt(2.0 / iterations);
  for (int k = 0; k < variables; ++k) {
    for (bool factors : {false, true}) {
      SCOPED_TRACE(std::string(factors ? "factors" : "components") + ", position " + std::to_string(k + 1));
      const std::vector<double> a = position(factors ? plain.factors : plain.components, variables, k);
      const std::vector<double> b = position(factors ? wishart.factors : wishart.components, variables, k);
      EXPECT_LT(ks_distance(a, b), critical);
      const auto [a_low, a_high] = quantile_bounds(a, 0.95);
      const auto [b_low, b_high] = quantile_bounds(b, 0.95);
      EXPECT_LE(a_low, b_high);
      EXPECT_LE(b_low, a_high);
    }
  }
}

// A sample this small leaves the Wishart route no room (n - p < 2): the
// plain simulation takes over.
TEST(ParallelAnalysisTest, SmallSamplesAreSimulatedPlainly) {
  EXPECT_FALSE(wishart_applies(7, 6));
  EXPECT_TRUE(wishart_applies(8, 6));
  const parallel_result result =
      parallel_analysis({.observations = 7, .variables = 6, .iterations = 50, .threads = 2});
  EXPECT_EQ(simulation_method::plain, result.method);
  EXPECT_EQ(6, result.components.size());
  EXPECT_GT(result.components(0), result.components(5));
}

}  // namespace
}  // namespace tarvona
