// Polychoric and tetrachoric correlations against an independent computation
// (independent_polychoric.py: Owen's T function for the bivariate normal,
// scipy's quantiles, Brent's method on the score), the closed form of the
// tetrachoric correlation at zero thresholds, the bounds, the smoothing of a
// matrix that is not positive definite and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "polychoric/bivariate_normal.h"
#include "polychoric/correlation_smoothing.h"
#include "polychoric/pair_estimate.h"
#include "polychoric/polychoric_error.h"
#include "polychoric/polychoric_matrix.h"
#include "support/numpy_reference.h"

namespace tarvona::testing {
namespace {

// The Python script that computes the reference values; its output is parsed by
// `reference_values`.
constexpr const char* script = "tests/polychoric/independent_polychoric.py";

// Seventeen significant digits let every double reach the script unchanged; values are separated
// by spaces.
std::string joined(const std::vector<double>& values) {
  std::ostringstream out;
  out.precision(17);
  for (const double value : values) out << value << ' ';
  return out.str();
}

/// The joint tables of two items with these counts (categories 1, 2, ...).
joint_tables two_items(int rows, int columns, const std::vector<long long>& counts) {
  // Builds the joint tables directly from counts, without raw observations: categories 1 … rows
  // and 1 … columns, and each margin summed from the row-major cell counts.
  joint_tables tables;
  tables.categories.resize(2);
  tables.margins.assign(2, {});
  tables.margins[0].assign(static_cast<std::size_t>(rows), 0);
  tables.margins[1].assign(static_cast<std::size_t>(columns), 0);
  for (int a = 0; a < rows; ++a) tables.categories[0].push_back(a + 1);
  for (int b = 0; b < columns; ++b) tables.categories[1].push_back(b + 1);
  for (int a = 0; a < rows; ++a) {
    for (int b = 0; b < columns; ++b) {
      const long long count = counts[static_cast<std::size_t>(a * columns + b)];
      tables.margins[0][static_cast<std::size_t>(a)] += count;
      tables.margins[1][static_cast<std::size_t>(b)] += count;
      tables.observations += count;
    }
  }
  tables.counts = counts;
  // A single pair, so its table starts at offset 0 of `counts`.
  tables.offsets = {0};
  return tables;
}

TEST(BivariateNormalTest, DistributionFunctionMatchesOwensT) {
  // Every branch: |rho| below 0.3, 0.75 and 0.925 and above, rho = +-1,
  // zero, equal and far-apart limits.
  std::vector<double> points;
  // The listed rho values reach each branch of the distribution function, with h and k pairs that
  // include zero, equal and far-apart limits.
  for (const double rho : {0.0, 0.2, -0.29, 0.5, -0.7, 0.8, -0.9, 0.93, -0.97, 0.995, -0.99999, 0.9999999, 1.0, -1.0}) {
    for (const auto& [h, k] : std::vector<std::pair<double, double>>{
             {0.0, 0.0}, {0.3, -1.2}, {-1.5, -1.5}, {2.1, 0.4}, {-0.2, 1.7}, {-3.5, 2.0}, {1.0, 1.0}, {0.0, -0.8}}) {
      points.insert(points.end(), {h, k, rho});
    }
  }
  // Each point goes to the script as an (h, k, rho) triple, and one value comes back per triple.
  const auto reference = reference_values(run_reference_script(script, "cdf " + joined(points)));
  const std::vector<double>& expected = reference.at("cdf");
  ASSERT_EQ(expected.size() * 3, points.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const double h = points[3 * i], k = points[3 * i + 1], rho = points[3 * i + 2];
    // Owen's T loses a few digits itself as |rho| nears 1 (at h = k = -1.5,
    // rho = 0.9999999 it is 8.5e-15 off the value a 40-digit quadrature
    // gives, ours 2e-17).
    const double tolerance = std::fabs(rho) < 0.9999 ? 2e-15 : 1e-14;
    EXPECT_NEAR(bivariate_normal_cdf(h, k, rho), expected[i], tolerance) << "h " << h << " k " << k << " rho " << rho;
  }
  // An infinite limit either empties the distribution (−∞) or leaves the other variable's
  // univariate distribution (+∞), both of which must be exact.
  EXPECT_EQ(bivariate_normal_cdf(-INFINITY, 0.5, 0.3), 0.0);
  EXPECT_EQ(bivariate_normal_cdf(INFINITY, 0.5, 0.3), normal_cdf(0.5));
  EXPECT_EQ(bivariate_normal_cdf(0.25, INFINITY, -0.3), normal_cdf(0.25));
}

// Compares the analytic slope in rho with a central difference of step 1e-6 at a fixed point.
TEST(BivariateNormalTest, DensitySlopeIsTheDerivativeInRho) {
  for (const double rho : {-0.8, 0.0, 0.45, 0.97}) {
    const double step = 1e-6;
    const double numeric =
        (bivariate_normal_density(0.7, -0.4, rho + step) - bivariate_normal_density(0.7, -0.4, rho - step)) /
        (2 * step);
    EXPECT_NEAR(bivariate_normal_density_slope(0.7, -0.4, rho), numeric, 1e-8) << rho;
  }
  // At an infinite limit the density, and so its slope, is 0.
  EXPECT_EQ(bivariate_normal_density_slope(INFINITY, 0.3, 0.5), 0.0);
}

struct table_case {
  const char* name;
  int rows;
  int columns;
  std::vector<long long> counts;
};

TEST(PolychoricPairTest, TablesMatchTheIndependentEstimate) {
  const std::vector<table_case> cases = {
      {"clean five categories", 5, 5,
       {44, 44, 14, 6, 1, 55, 92, 71, 29, 6, 30, 80, 87, 55, 17, 15, 45, 64, 73, 37, 6, 10, 31, 51, 37}},
      {"sparse with empty cells", 5, 5, {0, 0, 3, 0, 0, 3, 0, 4, 0, 0, 2, 8, 17, 6, 0, 0, 1, 2, 6, 3, 0, 0, 1, 3, 1}},
      {"three by seven", 3, 7,
       {2, 4, 17, 26, 24, 29, 19, 16, 29, 35, 44, 32, 34, 9, 13, 16, 21, 12, 8, 6, 4}},
      {"near one", 4, 4, {78, 1, 0, 0, 36, 134, 7, 0, 0, 29, 134, 4, 0, 0, 18, 59}},
      {"tetrachoric, unequal margins", 2, 2, {40, 25, 10, 55}},
  };
  // Each table is passed to the script as rows, columns and then the counts, row-major.
  for (const table_case& test : cases) {
    std::string arguments = "table " + std::to_string(test.rows) + " " + std::to_string(test.columns);
    for (const long long count : test.counts) arguments += " " + std::to_string(count);
    const auto reference = reference_values(run_reference_script(script, arguments));
    // `estimates` is the 2 x 2 correlation matrix, so entries 1 and 2 are the pair's two
    // off-diagonal copies and must be identical.
    const polychoric_result result = polychoric_correlations(two_items(test.rows, test.columns, test.counts), {"A", "B"});
    for (int item = 0; item < 2; ++item) {
      const std::vector<double>& expected = reference.at(item == 0 ? "rows" : "columns");
      const std::vector<double>& thresholds = result.thresholds[static_cast<std::size_t>(item)];
      ASSERT_EQ(thresholds.size(), expected.size()) << test.name;
      for (std::size_t t = 0; t < expected.size(); ++t) EXPECT_NEAR(thresholds[t], expected[t], 1e-12) << test.name;
    }
    EXPECT_NEAR(result.estimates[1], reference.at("rho")[0], 1e-9) << test.name;
    EXPECT_EQ(result.estimates[1], result.estimates[2]) << test.name;
    // No case here, not even "near one" or the sparse table, may end on a bound.
    EXPECT_TRUE(result.bounds.empty()) << test.name;
  }
}

TEST(PolychoricPairTest, TetrachoricAtZeroThresholdsIsTheClosedForm) {
  // With both thresholds at 0, P11 = 1/4 + asin(rho) / (2 pi), so the
  // estimate is sin(2 pi (p11 - 1/4)).
  for (const auto& [same, other] : std::vector<std::pair<long long, long long>>{{30, 20}, {12, 88}, {77, 23}, {50, 50}}) {
    // The table {same, other, other, same} splits both margins evenly, so both thresholds sit at
    // the median 0; for {30, 20}, p11 = 30 / 100 = 0.3 and the estimate is sin(0.1 π) ≈ 0.309.
    const polychoric_result result = polychoric_correlations(two_items(2, 2, {same, other, other, same}), {"A", "B"});
    const double p11 = static_cast<double>(same) / static_cast<double>(2 * (same + other));
    EXPECT_EQ(result.thresholds[0][0], 0.0);
    EXPECT_NEAR(result.estimates[1], std::sin(2 * std::numbers::pi * (p11 - 0.25)), 1e-12) << same << " " << other;
  }
}

TEST(PolychoricPairTest, LikelihoodRisingToABoundReportsTheBound) {
  // An empty off-diagonal cell: the likelihood rises all the way to +-1.
  const std::vector<std::pair<std::vector<long long>, int>> cases = {
      {{10, 5, 0, 10}, 1}, {{5, 10, 10, 0}, -1}, {{20, 0, 0, 20}, 1}};
  // Each count table has an empty cell that drives the likelihood to +1 or −1; the bound is
  // reported for pair (0, 1) and becomes the estimate itself.
  for (const auto& [counts, bound] : cases) {
    const polychoric_result result = polychoric_correlations(two_items(2, 2, counts), {"A", "B"});
    ASSERT_EQ(result.bounds.size(), 1u);
    EXPECT_EQ(result.bounds[0].row, 0);
    EXPECT_EQ(result.bounds[0].column, 1);
    EXPECT_EQ(result.bounds[0].bound, bound);
    EXPECT_EQ(result.estimates[1], bound);
  }
}

TEST(CorrelationSmoothingTest, NotPositiveDefiniteMatchesCorSmooth) {
  // A symmetric 4 x 4 matrix that is not positive definite; the script's "smooth" command gives
  // the reference.
  std::vector<double> matrix = {1.0, 0.9, 0.9, -0.2, 0.9, 1.0, 0.2, 0.3, 0.9, 0.2, 1.0, 0.1, -0.2, 0.3, 0.1, 1.0};
  const auto reference = reference_values(run_reference_script(script, "smooth 4 " + joined(matrix)));
  // Returns true because it had to change the matrix.
  ASSERT_TRUE(smooth_correlations(matrix, 4));
  const std::vector<double>& expected = reference.at("smoothed");
  for (std::size_t i = 0; i < matrix.size(); ++i) EXPECT_NEAR(matrix[i], expected[i], 1e-13) << i;
  // Entry 5i is the i-th diagonal element of the 4 x 4 matrix, which smoothing must leave at
  // exactly 1.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(matrix[static_cast<std::size_t>(5 * i)], 1.0);

  // A positive definite matrix is reported as unchanged and left bit for bit as it was.
  std::vector<double> definite = {1.0, 0.5, 0.5, 1.0};
  EXPECT_FALSE(smooth_correlations(definite, 2));
  EXPECT_EQ(definite, (std::vector<double>{1.0, 0.5, 0.5, 1.0}));
}

/// Five-category answers of n respondents to p items of one factor.
std::vector<double> likert_items(int n, int p, unsigned seed) {
  // The cuts −1, −0.3, 0.4 and 1.1 give categories 1 to 5; the 0.1 j shift gives each item
  // different margins.
  std::mt19937_64 random(seed);
  std::normal_distribution<double> normal;
  std::vector<double> values;
  for (int i = 0; i < n; ++i) {
    const double factor = normal(random);
    for (int j = 0; j < p; ++j) {
      const double latent = 0.7 * factor + 0.71 * normal(random) + 0.1 * j;
      values.push_back(latent < -1.0 ? 1 : latent < -0.3 ? 2 : latent < 0.4 ? 3 : latent < 1.1 ? 4 : 5);
    }
  }
  return values;
}

TEST(PolychoricMatrixTest, ThreadsAndLayoutNeverChangeTheResult) {
  const int n = 700, p = 9;
  const std::vector<double> values = likert_items(n, p, 11);
  // The same data with items as rows: observation i of item j sits at j · n + i.
  std::vector<double> transposed(values.size());
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < p; ++j) transposed[static_cast<std::size_t>(j * n + i)] = values[static_cast<std::size_t>(i * p + j)];
  }
  const std::vector<std::string> labels(p, "x");
  const polychoric_result one = polychoric_correlations(values.data(), n, p, p, 1, labels, 1);
  // An observation stride of 1 and an item stride of n read the transposed layout, here with 3
  // threads.
  const polychoric_result three = polychoric_correlations(transposed.data(), n, p, 1, n, labels, 3);
  EXPECT_EQ(one.estimates, three.estimates);
  EXPECT_EQ(one.thresholds, three.thresholds);
  // Without smoothing, the reported matrix is the estimates themselves.
  EXPECT_FALSE(one.smoothed);
  EXPECT_EQ(one.matrix, one.estimates);
}

TEST(PolychoricMatrixTest, IdenticalItemsAreBoundAndSmoothed) {
  const int n = 300;
  std::vector<double> values = likert_items(n, 3, 5);
  // Item 3 becomes a copy of item 1, so pair (0, 2) reaches the bound 1.
  for (int i = 0; i < n; ++i) values[static_cast<std::size_t>(3 * i + 2)] = values[static_cast<std::size_t>(3 * i)];
  const polychoric_result result = polychoric_correlations(values.data(), n, 3, 3, 1, {"Q1", "Q2", "Q3"});
  ASSERT_EQ(result.bounds.size(), 1u);
  EXPECT_EQ(result.bounds[0].row, 0);
  EXPECT_EQ(result.bounds[0].column, 2);
  // Entry 2 of the 3 x 3 matrix is (0, 2); the estimate keeps the bound, while smoothing pulls the
  // matrix entry below 1, keeps (2, 0) at entry 6 equal to it and leaves diagonal entry 4 at 1.
  EXPECT_EQ(result.estimates[2], 1.0);
  EXPECT_TRUE(result.smoothed);
  EXPECT_LT(result.matrix[2], 1.0);
  EXPECT_EQ(result.matrix[2], result.matrix[6]);
  EXPECT_EQ(result.matrix[4], 1.0);
}

TEST(PolychoricMatrixTest, RefusesItemsThatAreNotOrdinal) {
  std::vector<double> values;
  // The four columns are ordinal (i mod 3), constant, 30 distinct values and binary (i mod 2).
  for (int i = 0; i < 30; ++i) values.insert(values.end(), {double(i % 3), 2.0, double(i), double(i % 2)});
  const std::vector<std::string> labels = {"agree", "steady", "age", "yes"};
  const auto message = [&](int first, int count) {
    try {
      // Reads `count` items from item `first` on, with an observation stride of 4 and an item
      // stride of 1, and labels taken from `first`.
      polychoric_correlations(values.data() + first, 30, count, 4, 1, {labels.begin() + first, labels.end()});
    } catch (const polychoric_error& error) {
      return std::string(error.what());
    }
    return std::string("no error");
  };
  // With all four items read, the constant second item is the one reported.
  EXPECT_EQ(message(0, 4), "not an ordinal item: steady is constant");
  EXPECT_EQ(message(2, 2), "not an ordinal item: age has 30 distinct values (at most 20)");
  // Puts NaN in observation 17 of the last item.
  values[4 * 17 + 3] = NAN;
  EXPECT_EQ(message(3, 1), "not an ordinal item: yes has a value that is not a finite number");
  // The first item alone never reads the NaN, so it passes.
  EXPECT_EQ(message(0, 1), "no error");
}

}  // namespace
}  // namespace tarvona::testing
