// The means, standard deviations and correlations of observations held in
// memory or streamed one at a time, rounded once from the exact sums the
// program's correlation pass keeps: every caller (the program, the
// companions, the Python package) gets the same bits for the same values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "association/moment_pipeline.h"
#include "association/moment_rounding.h"
#include "run/worker_threads.h"

namespace tarvona {

class partial_moments;

/// The moments of a stream of observations.
struct exact_moments_result {
  long long observations = 0;
  std::vector<double> means;
  /// Divisor n; 0 for a constant variable.
  std::vector<double> deviations;
  /// Row-major, variables x variables, unit diagonal; the row and column of
  /// a constant variable hold 0 (its diagonal too).
  std::vector<double> correlations;
  /// The first variable (in order) with a value that is not finite, or -1;
  /// then nothing else is filled in.
  int not_finite = -1;
  /// The variables whose values are all the same.
  std::vector<int> constant;
};

/// Streams observations into the exact sums; the same arithmetic as the
/// program's correlation pass. Errors (not enough memory for the sums) end
/// through matrix_error, as in the program.
class moment_stream {
 public:
  /// `threads`: workers that add the sums and round them (worker_threads()
  /// by default).
  explicit moment_stream(int variables, int threads = worker_threads());

  /// The row to fill with the next observation's values (one per variable);
  /// call commit_row() when it is filled.
  double* next_row() { return pipeline_->next_row(); }
  void commit_row() {
    pipeline_->commit_row();
    ++observations_;
  }
  /// Adds `observations` observations of values in memory, value (i, j) at
  /// values[i * row_stride + j * column_stride].
  void add_values(const double* values, long long observations, std::ptrdiff_t row_stride,
                  std::ptrdiff_t column_stride);
  /// Ends the stream (at least one observation) and rounds the moments;
  /// throws std::length_error past 2^32 - 1 observations.
  exact_moments_result finish();
  /// Ends the stream (any number of observations) and keeps its exact sums
  /// unrounded, as one shard's partial moments of the variables `labels`.
  partial_moments finish_partial(std::vector<std::string> labels);

 private:
  std::unique_ptr<moment_pipeline> pipeline_;
  int variables_;
  int threads_;
  long long observations_ = 0;
};

/// The result of rounded moments of `observations` observations, with
/// constant variables allowed.
exact_moments_result moments_result(rounded_moments moments, long long observations);

/// The moments of `observations` x `variables` values in memory, value (i, j)
/// at values[i * row_stride + j * column_stride] (so both row-major and
/// column-major arrays are read in place).
exact_moments_result exact_moments(const double* values, long long observations, int variables,
                                   std::ptrdiff_t row_stride, std::ptrdiff_t column_stride,
                                   int threads = worker_threads());

}  // namespace tarvona
