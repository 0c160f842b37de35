// The asymptotic covariance matrix ("Gamma") of the thresholds and the
// two-step polychoric correlations: what weighted least squares on a
// polychoric matrix weighs its residuals by, and what its robust test and
// standard errors are made of.
//
// Each observation's influence on the estimates comes from its score
// contributions: the derivatives of log P(category) in the thresholds, and
// of each pair's log P(cell) in rho, corrected for the thresholds having
// been estimated first (Muthen's two-step sandwich). The information blocks
// are the cross products of those scores, as lavaan computes them. An
// observation's scores depend only on its categories, so they are tabulated
// from the joint tables once per item and per pair; the pass over the
// observations only looks them up and adds their outer products.
//
// Memory: the (thresholds + correlations)^2 doubles of the result, about
// 8 p^4 / 4 bytes for p items (100 items of seven categories: 5,550
// parameters, 246 MB); more than the matrix memory limit is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "polychoric/polychoric_matrix.h"

namespace tarvona {

/// Each observation's category (from 0) of each item: observation i's of
/// item j at codes[i * items + j].
struct category_codes {
  long long observations = 0;
  int items = 0;
  std::vector<std::uint8_t> codes;
};

/// The categories of `observations` x `items` values in memory, value
/// (i, j) at values[i * row_stride + j * column_stride], each value looked
/// up among its item's `categories`; throws polychoric_error for a value
/// that is not one of them.
category_codes code_categories(const double* values, long long observations, int items,
                               std::ptrdiff_t row_stride, std::ptrdiff_t column_stride,
                               const std::vector<std::vector<double>>& categories);

/// Records each observation's categories while a pass reads it, before the
/// categories are known: codes in the order values first appear, put in
/// increasing order by finish(). One byte per value.
class category_code_stream {
 public:
  explicit category_code_stream(int items);
  /// Adds one observation: value of item j at values[j * stride].
  void add(const double* values, std::ptrdiff_t stride = 1);
  /// The codes, against each item's increasing `categories` (the pass's).
  category_codes finish(const std::vector<std::vector<double>>& categories);

 private:
  category_codes codes_;
  std::vector<std::vector<double>> seen_;
};

struct polychoric_covariance {
  /// The number of thresholds (every item's, item by item) and of
  /// correlations (pairs (1,2), (1,3), ..., (p-1,p)).
  int thresholds = 0;
  int correlations = 0;
  /// N times the covariance matrix of the estimates, thresholds first, then
  /// the correlations: (thresholds + correlations)^2, row-major, symmetric.
  std::vector<double> gamma;

  int size() const { return thresholds + correlations; }
  double at(int row, int column) const {
    return gamma[static_cast<std::size_t>(row) * static_cast<std::size_t>(size()) + static_cast<std::size_t>(column)];
  }
};

/// The bytes the covariance of these items' thresholds and correlations
/// takes (`categories`: each item's number of categories).
long double polychoric_covariance_bytes(const std::vector<int>& categories);

/// The covariance of `result`'s thresholds and pairwise estimates, from the
/// observations' categories they were estimated from. Throws
/// polychoric_error when it would exceed the matrix memory limit, or when a
/// pair's estimate lies on a bound (its scores are not finite there).
/// `threads` (0: as many as the machine has) never changes a result.
polychoric_covariance polychoric_asymptotic_covariance(const polychoric_result& result,
                                                       const category_codes& codes,
                                                       const std::vector<std::string>& labels, int threads = 0);

}  // namespace tarvona
