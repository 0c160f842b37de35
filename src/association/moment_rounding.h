// The standard deviations and correlations rounded once from the exact sums
// of the values and of their products.
//
// With n observations, sums S_j and sums of products S_jk, the number
// D_jk = n S_jk - S_j S_k is n^2 times the covariance (divisor n), exactly;
// D_jj is n^2 times the variance. Then the standard deviation is
// sqrt(D_jj) / n and the correlation D_jk / sqrt(D_jj D_kk). Both are found
// as floor quotients and floor square roots of whole numbers that also tell
// whether anything was left over, with at least two bits more than a double
// keeps, so the one rounding at the end is to the nearest double, ties to
// even, wherever the exact value lies.
#pragma once

#include <cstdint>
#include <vector>

#include "association/big_integer.h"
#include "association/moment_pipeline.h"
#include "matrix/exact_sum.h"
#include "run/worker_threads.h"

namespace tarvona {

/// The exact sums behind a set of moments, whatever kept them: the pipeline
/// of one pass, or the merged sums of several shards (partial_moments).
class exact_moment_sums {
 public:
  virtual ~exact_moment_sums() = default;
  virtual int variables() const = 0;
  /// False when a value of variable `j` was an infinity or not a number.
  virtual bool finite(int j) const = 0;
  /// The exact sum of the finite values of variable `j`.
  virtual exact_number total(int j) const = 0;
  /// The exact sum of x_j * x_k over the observations, for k >= j.
  virtual exact_number products(int j, int k) const = 0;
};

/// The means, standard deviations and correlations of a pass, or the first
/// variable that has none.
struct rounded_moments {
  enum class failure { none, not_finite, zero_variance };
  failure failed = failure::none;
  /// The variable that failed, in file order.
  int variable = -1;
  /// Each the double nearest to the exact mean.
  std::vector<double> means;
  std::vector<double> deviations;
  /// Row-major, variables x variables, with a diagonal of exactly 1.
  std::vector<double> correlations;
  /// With constants allowed: the variables of variance 0, whose deviation
  /// is 0 and whose row and column of correlations (diagonal too) hold 0.
  std::vector<int> constant;
};

/// Rounds the moments of the `count` observations of a finished pipeline
/// from their exact sums. A variable fails when one of its values is not
/// finite or when its variance is exactly 0; the first in file order is
/// reported; with `constants_allowed` a variance of 0 is no failure but
/// noted in `constant`. `estimate_first`: see rounded_deviation.
rounded_moments round_moments(const moment_pipeline& pipeline, std::uint32_t count, bool estimate_first = true,
                              bool constants_allowed = false, int threads = worker_threads());

/// The same rounding from any exact sums of `count` observations (at least
/// one): the one place where moments are rounded, on up to `threads`
/// threads (the same bits for any count).
rounded_moments round_moments(const exact_moment_sums& sums, std::uint64_t count, bool estimate_first = true,
                              bool constants_allowed = false, int threads = worker_threads());

/// The double nearest to total / count (count at least 1), ties to even; an
/// exact 0 gives +0. The same double as exact_sum::quotient.
double rounded_mean(const exact_number& total, std::uint64_t count);

/// The exact value of a finite exact_sum whose values were divided by
/// 2^scale: the sum times 2^scale.
exact_number exact_value(const exact_sum& sum, int scale);

/// D_jk = n * products * 2^product_scale - sum_j * sum_k, exactly.
exact_number scaled_covariance(const exact_number& sum_j, const exact_number& sum_k, const exact_sum& products,
                               int product_scale, std::uint32_t count);
/// D_jk = n * products - sum_j * sum_k, exactly.
exact_number scaled_covariance(const exact_number& sum_j, const exact_number& sum_k, const exact_number& products,
                               std::uint64_t count);

/// The double nearest to sqrt(scaled_variance) / count, for a scaled
/// variance above 0. With `estimate_first` an estimate in extended precision
/// gives the result wherever it lies far enough from a point halfway
/// between two doubles to decide the rounding, which is all but about one
/// case in a hundred; the same double either way.
double rounded_deviation(const exact_number& scaled_variance, std::uint64_t count, bool estimate_first = true);

/// The double nearest to covariance / sqrt(variance_j * variance_k), for
/// variances above 0; +0 for a covariance of 0. `estimate_first`: as for
/// rounded_deviation.
double rounded_correlation(const exact_number& covariance, const exact_number& variance_j,
                           const exact_number& variance_k, bool estimate_first = true);

}  // namespace tarvona
