// The moments of observations with missing values (NaN), kept for each pair
// of variables over the observations where both are present.
//
// Observations without a missing value go into the exact sums of the
// complete-data pass; the others into a second pass over 4 p derived
// variables: x_j with 0 for a missing value, the indicator m_j of a present
// one, and x_j^2 split exactly into its rounded value and its error. The sum
// of x_j m_k is then the sum of x_j over the observations where both are
// present, m_j m_k their count, x_j x_k the sum of products, and the two
// halves of x_j^2 times m_k the sum of squares. Together with the complete
// observations' sums these are each pair's exact count and sums, and every
// correlation is rounded once from them, as the complete-data pass rounds
// its own. Data without a missing value take the complete-data pass alone
// and give its bits. Memory grows with the variables squared, never with
// the observations.
//
// The squares are exact while a value's square and its error are normal
// doubles (magnitudes between about 1e-146 and 1e154).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "association/exact_moments.h"
#include "association/partial_moments.h"
#include "run/worker_threads.h"

namespace tarvona {

/// Moments over the present values of each variable and pair.
struct pairwise_moments_result {
  enum class failure {
    none,
    not_finite,      ///< variable `first` has an infinite value
    no_answers,      ///< variable `first` has no present value
    few_joint,       ///< variables `first` and `second` are both present fewer than 3 times
    constant_joint,  ///< `first` has one value over the observations where `second` is present too
  };
  failure failed = failure::none;
  int first = -1;
  int second = -1;
  /// The joint count behind a few_joint or constant_joint failure.
  std::uint64_t joint = 0;

  long long observations = 0;
  /// Observations without a missing value.
  long long complete = 0;
  /// Missing values per variable.
  std::vector<long long> missing;
  /// Row-major, variables x variables: the observations where both are
  /// present (the diagonal: where the variable is).
  std::vector<long long> pair_counts;
  /// Over each variable's present values; divisor n.
  std::vector<double> means;
  std::vector<double> deviations;
  /// Row-major, unit diagonal; each from its pair's joint observations.
  /// The row and column of a constant variable hold 0 (its diagonal too).
  std::vector<double> correlations;
  /// Row-major: each pair's covariance over its joint observations, about
  /// their own means, divisor n - 1 (R's cov with use = "pairwise"); the
  /// diagonal each variable's variance over its answers. Empty without a
  /// missing value.
  std::vector<double> covariances;
  std::vector<int> constant;
};

/// Streams observations whose missing values are NaN.
class pairwise_moment_stream {
 public:
  explicit pairwise_moment_stream(int variables, int threads = worker_threads());
  ~pairwise_moment_stream();

  /// The row to fill with the next observation's values; NaN marks a
  /// missing one. Call commit_row() when it is filled.
  double* next_row() { return row_.data(); }
  /// Returns whether the observation had a missing value.
  bool commit_row();

  long long observations() const { return observations_; }
  long long complete() const { return complete_; }
  bool any_missing() const { return incomplete_ != nullptr; }

  /// The moments of the complete observations alone (listwise), as
  /// moment_stream::finish gives them; needs at least one.
  exact_moments_result finish_listwise();
  /// The pairwise moments (with no missing value at all: the complete
  /// moments, bit for bit).
  pairwise_moments_result finish_pairwise();

 private:
  void finish_streams();

  int variables_;
  int threads_;
  std::vector<double> row_;
  std::vector<long long> missing_;
  long long observations_ = 0;
  long long complete_ = 0;
  std::unique_ptr<moment_stream> complete_stream_;
  /// Made at the first observation with a missing value.
  std::unique_ptr<moment_stream> incomplete_;
  long long incomplete_count_ = 0;
  std::unique_ptr<partial_moments> complete_sums_;
  std::unique_ptr<partial_moments> incomplete_sums_;
};

}  // namespace tarvona
