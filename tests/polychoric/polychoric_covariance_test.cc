// The asymptotic covariance of the thresholds and polychoric correlations:
// against lavaan's (tests/data/ordinal_lavaan.R) on five items of the
// example survey, against the influence of each cell measured by
// re-estimating with one observation more and one fewer, and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "matrix/memory_limit.h"
#include "polychoric/bivariate_normal.h"
#include "polychoric/polychoric_covariance.h"
#include "polychoric/polychoric_error.h"
#include "polychoric/polychoric_matrix.h"
#include "support/numpy_reference.h"

namespace tarvona::testing {
namespace {

// Reads the whole file by streaming its buffer into a string.
std::string file_text(const std::string& name) {
  std::ifstream in(name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/// The first `items` columns of examples/SURVEY.dat, row-major.
std::vector<double> survey_items(int items, long long* observations) {
  // Parses the survey as a row count and column count, then one label per column, then per row a
  // label followed by every column's value; only the first `items` values of each row are kept.
  std::istringstream in(file_text(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat"));
  int rows = 0, columns = 0;
  in >> rows >> columns;
  std::string word;
  // Skips the column labels so the stream reaches the first row's label.
  for (int j = 0; j < columns; ++j) in >> word;
  std::vector<double> values;
  for (int i = 0; i < rows; ++i) {
    in >> word;
    // Every column is read even when not kept, so the next row's label is read from the right
    // place.
    for (int j = 0; j < columns; ++j) {
      double value = 0;
      in >> value;
      if (j < items) values.push_back(value);
    }
  }
  *observations = rows;
  return values;
}

// Estimates the correlations with an observation stride of `items` and an item stride of 1
// (row-major data), codes the values by the categories those estimates found, and hands both to
// the asymptotic covariance; `estimates`, when given, receives a copy of the estimates.
polychoric_covariance covariance_of(const std::vector<double>& values, long long observations, int items,
                                    int threads = 1, polychoric_result* estimates = nullptr) {
  const polychoric_result result = polychoric_correlations(values.data(), observations, items, items, 1, {}, threads);
  if (estimates != nullptr) *estimates = result;
  return polychoric_asymptotic_covariance(
      result, code_categories(values.data(), observations, items, items, 1, result.categories), {}, threads);
}

TEST(PolychoricCovarianceTest, MatchesLavaanOnFiveSurveyItems) {
  const auto reference = reference_values(file_text(std::string(TARVONA_TEST_DATA) + "/ordinal_lavaan.txt"));
  long long observations = 0;
  const std::vector<double> values = survey_items(5, &observations);
  polychoric_result result;
  const polychoric_covariance covariance = covariance_of(values, observations, 5, 1, &result);
  // 30 thresholds are the five items' category counts less one each; 10 correlations are the 5 · 4
  // / 2 item pairs.
  ASSERT_EQ(covariance.thresholds, 30);
  ASSERT_EQ(covariance.correlations, 10);

  const std::vector<double>& thresholds = reference.at("gamma_thresholds");
  std::size_t place = 0;
  // The reference lists the thresholds item after item, in the same order as `result.thresholds`.
  for (const auto& item : result.thresholds) {
    for (const double threshold : item) EXPECT_NEAR(threshold, thresholds.at(place++), 1e-12);
  }
  const std::vector<double>& correlations = reference.at("gamma_correlations");
  // `estimates` is a 5 x 5 row-major matrix; `pair` counts the upper-triangle entries (0,1),
  // (0,2), …, (3,4) in the order the reference lists them.
  for (int j = 0, pair = 0; j < 5; ++j) {
    for (int k = j + 1; k < 5; ++k, ++pair)
      EXPECT_NEAR(result.estimates[static_cast<std::size_t>(j * 5 + k)], correlations.at(static_cast<std::size_t>(pair)), 1e-7);
  }
  const std::vector<double>& gamma = reference.at("gamma");
  ASSERT_EQ(gamma.size(), covariance.gamma.size());
  // `gamma` is `size()` x `size()` row-major; the tolerance grows with the entry's magnitude, so
  // large and small entries are both held to about seven digits.
  for (int a = 0; a < covariance.size(); ++a) {
    for (int b = 0; b < covariance.size(); ++b) {
      const double expected = gamma[static_cast<std::size_t>(a * covariance.size() + b)];
      EXPECT_NEAR(covariance.at(a, b), expected, 1e-7 * (1.0 + std::fabs(expected))) << a << ", " << b;
    }
  }
}

/// Two items' values, `counts[a * columns + b]` observations in categories
/// (a + 1, b + 1).
std::vector<double> two_item_values(int columns, const std::vector<long long>& counts) {
  // Expands each cell into its observations, two values per observation; with 4 columns, cell 6
  // gives the pair (2, 3).
  std::vector<double> values;
  for (std::size_t cell = 0; cell < counts.size(); ++cell) {
    for (long long n = 0; n < counts[cell]; ++n) {
      values.push_back(static_cast<double>(cell / static_cast<std::size_t>(columns) + 1));
      values.push_back(static_cast<double>(cell % static_cast<std::size_t>(columns) + 1));
    }
  }
  return values;
}

TEST(PolychoricCovarianceTest, IsTheCovarianceOfEachCellsMeasuredInfluence) {
  // A 3 x 4 table of 100,000 observations close to the model's own
  // probabilities: there the cross products of the scores the covariance
  // is built from equal the likelihood's curvatures. (Empty cells are in
  // the survey's tables compared with lavaan.)
  const std::vector<double> row_bounds{-INFINITY, -0.6, 0.7, INFINITY};
  // These thresholds and `rho` are the population the counts are drawn from, not the estimates.
  const std::vector<double> column_bounds{-INFINITY, -1.1, 0.1, 0.9, INFINITY};
  const double rho = 0.45;
  const double total = 100000.0;
  std::vector<long long> counts;
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 4; ++b) {
      // The probability of rectangle (a, b) by inclusion-exclusion over its four corners; the
      // infinite outer bounds make the outer terms reduce to 0 or a margin.
      const double probability = bivariate_normal_cdf(row_bounds[a + 1], column_bounds[b + 1], rho) -
                                 bivariate_normal_cdf(row_bounds[a], column_bounds[b + 1], rho) -
                                 bivariate_normal_cdf(row_bounds[a + 1], column_bounds[b], rho) +
                                 bivariate_normal_cdf(row_bounds[a], column_bounds[b], rho);
      // Rounding makes the total differ slightly from 100,000, so the actual count is summed
      // afterwards.
      counts.push_back(std::llround(total * probability));
    }
  }
  long long observations = 0;
  for (const long long count : counts) observations += count;
  // Returns the six parameters in the covariance's order: the row item's 2 thresholds, the column
  // item's 3, then the correlation at (0, 1) of the 2 x 2 estimate matrix.
  const auto estimates = [](const std::vector<long long>& table) {
    const std::vector<double> values = two_item_values(4, table);
    const polychoric_result result =
        polychoric_correlations(values.data(), static_cast<long long>(values.size() / 2), 2, 2, 1, {}, 1);
    std::vector<double> theta = result.thresholds[0];
    theta.insert(theta.end(), result.thresholds[1].begin(), result.thresholds[1].end());
    theta.push_back(result.estimates[1]);
    return theta;
  };
  const std::size_t size = 6;
  std::vector<double> measured(size * size, 0.0);
  const double n = static_cast<double>(observations);
  // Empty cells are skipped: removing an observation from them would give a negative count, and
  // they add nothing to the sum.
  for (std::size_t cell = 0; cell < counts.size(); ++cell) {
    if (counts[cell] == 0) continue;
    std::vector<long long> more = counts, fewer = counts;
    ++more[cell];
    --fewer[cell];
    // A central difference: adding and removing one observation of this cell moves the estimates
    // by about 2/n times the cell's influence.
    const std::vector<double> up = estimates(more), down = estimates(fewer);
    std::vector<double> influence(size);
    for (std::size_t a = 0; a < size; ++a) influence[a] = n * (up[a] - down[a]) / 2.0;
    // Weighting each cell's influence outer product by its count and dividing by n gives the
    // covariance of the influences, which the asymptotic covariance must match.
    for (std::size_t a = 0; a < size; ++a) {
      for (std::size_t b = 0; b < size; ++b)
        measured[a * size + b] += static_cast<double>(counts[cell]) * influence[a] * influence[b] / n;
    }
  }
  const std::vector<double> values = two_item_values(4, counts);
  const polychoric_covariance covariance = covariance_of(values, observations, 2);
  ASSERT_EQ(covariance.size(), 6);
  for (std::size_t a = 0; a < size; ++a) {
    for (std::size_t b = 0; b < size; ++b) {
      // Scaling by the geometric mean of the two variances judges each off-diagonal entry relative
      // to its parameters' spread.
      const double scale = std::sqrt(measured[a * size + a] * measured[b * size + b]);
      EXPECT_NEAR(covariance.at(static_cast<int>(a), static_cast<int>(b)), measured[a * size + b], 1e-3 * scale)
          << a << ", " << b;
    }
  }
}

TEST(PolychoricCovarianceTest, ThreadsNeverChangeTheResult) {
  // Enough parameters (12 items of 3 to 5 categories) for several shares
  // of rows and tiles of columns, and observations in more than one block.
  std::mt19937_64 generator(40);
  std::normal_distribution<double> normal;
  const int items = 12;
  const long long observations = 700;
  std::vector<double> values;
  for (long long i = 0; i < observations; ++i) {
    const double factor = normal(generator);
    for (int j = 0; j < items; ++j) {
      const double latent = 0.6 * factor + 0.8 * normal(generator);
      // Items take 3, 4 and 5 categories in turn; the latent value is shifted, clamped to [0,
      // categories − 1] and floored, so with 3 categories a latent 0 gives 1.5 and category 1.
      const int categories = 3 + j % 3;
      values.push_back(std::floor(std::fmin(categories - 1.0, std::fmax(0.0, latent * 1.2 + categories / 2.0))));
    }
  }
  const polychoric_covariance one = covariance_of(values, observations, items, 1);
  for (const int threads : {2, 3, 7}) {
    const polychoric_covariance many = covariance_of(values, observations, items, threads);
    // Exact equality: any thread count must give bit-identical entries, not merely close ones.
    EXPECT_EQ(many.gamma, one.gamma) << threads << " threads";
  }
  // The matrix must also be exactly symmetric.
  for (int a = 0; a < one.size(); ++a) {
    for (int b = 0; b < a; ++b) ASSERT_EQ(one.at(a, b), one.at(b, a));
  }
}

TEST(PolychoricCovarianceTest, RefusesWhatExceedsTheMemoryLimit) {
  long long observations = 0;
  const std::vector<double> values = survey_items(5, &observations);
  const polychoric_result result = polychoric_correlations(values.data(), observations, 5, 5, 1, {}, 1);
  const category_codes codes = code_categories(values.data(), observations, 5, 5, 1, result.categories);
  // 40 parameters: 12,800 bytes.
  EXPECT_EQ(polychoric_covariance_bytes({7, 7, 7, 7, 7}), 12800.0L);
  // 100 items of seven categories: 5,550 parameters, 246,420,000 bytes.
  EXPECT_EQ(polychoric_covariance_bytes(std::vector<int>(100, 7)), 246420000.0L);
  // The limit is saved and restored afterwards; 12,799 is one byte below the 40 × 40 × 8 = 12,800
  // bytes that five seven-category items need, and 5,550 = 600 thresholds + 4,950 pairs gives
  // 5,550² × 8 bytes.
  const std::size_t limit = matrix_memory_limit();
  set_matrix_memory_limit(12799);
  try {
    polychoric_asymptotic_covariance(result, codes, {}, 1);
    ADD_FAILURE() << "no error";
  } catch (const polychoric_error& error) {
    EXPECT_STREQ(error.what(),
                 "the asymptotic covariance of the thresholds and polychoric correlations of 5 items needs 1 MiB, "
                 "more than the limit of 1 MiB");
  }
  set_matrix_memory_limit(limit);
}

TEST(PolychoricCovarianceTest, RefusesAPairOnABoundAndAValueOutsideTheCategories) {
  // The second item a copy of the first: their likelihood rises to rho = 1.
  std::vector<double> values;
  // The first two columns are identical (i mod 3), so their estimate reaches the bound 1; the
  // third (i mod 4) keeps its pairs off the bound.
  for (int i = 0; i < 60; ++i) values.insert(values.end(), {double(i % 3), double(i % 3), double(i % 4)});
  const polychoric_result result = polychoric_correlations(values.data(), 60, 3, 3, 1, {}, 1);
  // Only the identical pair lands on a bound.
  ASSERT_EQ(result.bounds.size(), 1u);
  const category_codes codes = code_categories(values.data(), 60, 3, 3, 1, result.categories);
  try {
    // The labels name the pair in the message.
    polychoric_asymptotic_covariance(result, codes, {"A", "B", "C"}, 1);
    ADD_FAILURE() << "no error";
  } catch (const polychoric_error& error) {
    EXPECT_STREQ(error.what(),
                 "the asymptotic covariance of the polychoric correlations needs every estimate inside (-1, 1); "
                 "A and B's is 1");
  }
  // Index 4 is the second observation's second item; 2.5 is none of the categories recorded in
  // `result.categories`, so coding refuses it.
  values[4] = 2.5;
  EXPECT_THROW(code_categories(values.data(), 60, 3, 3, 1, result.categories), polychoric_error);
}

}  // namespace
}  // namespace tarvona::testing
