// The polychoric correlation matrix of ordinal items (tetrachoric for two
// dichotomous ones): each item's thresholds from its marginal proportions,
// each pair's two-step maximum-likelihood rho, and the matrix smoothed when
// it is not positive definite. What the companions' --cor poly and the
// Python package compute.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "association/category_tables.h"

namespace tarvona {

/// A pair whose likelihood rises all the way to rho = +1 or -1.
struct bound_pair {
  int row = 0;
  int column = 0;
  int bound = 0;
};

struct polychoric_result {
  long long observations = 0;
  /// Each item's categories, increasing.
  std::vector<std::vector<double>> categories;
  /// Each item's thresholds: the standard normal quantiles of its
  /// cumulative proportions, one fewer than its categories.
  std::vector<std::vector<double>> thresholds;
  /// p x p row-major, unit diagonal: the pairwise estimates.
  std::vector<double> estimates;
  /// The matrix an analysis uses: the estimates, smoothed if they were not
  /// positive definite.
  std::vector<double> matrix;
  bool smoothed = false;
  std::vector<bound_pair> bounds;
  /// The largest number of search steps a pair needed.
  int most_iterations = 0;
};

/// The polychoric correlations from one pass's tables; `labels` name the
/// items in errors. Throws polychoric_error for a value that is not finite,
/// an item with more than 20 categories and a constant item. `threads`
/// never changes a result.
polychoric_result polychoric_correlations(const joint_tables& tables, const std::vector<std::string>& labels,
                                          int threads = 1);

/// The same from `observations` x `items` values in memory, value (i, j) at
/// values[i * row_stride + j * column_stride].
polychoric_result polychoric_correlations(const double* values, long long observations, int items,
                                          std::ptrdiff_t row_stride, std::ptrdiff_t column_stride,
                                          const std::vector<std::string>& labels, int threads = 1);

}  // namespace tarvona
