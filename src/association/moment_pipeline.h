// The exact sums of the correlation pass, taken on worker threads while the
// calling thread reads and converts the next observations.
//
// Observations are handed over in batches. Every worker adds every batch, in
// file order, to the sums of its own share of the pairs of variables (the
// first also to the sums of the values); the shares are fixed by the number
// of variables and threads alone. The sums are exact, so neither the shares
// nor the timing of the threads can change a bit of the results.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "association/exact_comoments.h"
#include "association/exact_means.h"
#include "matrix/exact_sum.h"

namespace tarvona {

class moment_pipeline {
 public:
  /// At most `overflow_limit` pairs' sums, over all threads, may need a
  /// whole exact_sum (pair_sums).
  moment_pipeline(int variables, int threads, std::size_t overflow_limit);
  /// Stops the workers, also when the pass ends early with an error.
  ~moment_pipeline();
  moment_pipeline(const moment_pipeline&) = delete;
  moment_pipeline& operator=(const moment_pipeline&) = delete;

  /// The row to fill with the next observation's values; call commit_row()
  /// when it is filled.
  double* next_row() { return batches_[filling_].values.data() + static_cast<std::size_t>(rows_filled_) * variables_; }
  void commit_row();
  /// Adds what is left and waits for the workers; then the sums are final.
  void finish();

  int variables() const { return static_cast<int>(variables_); }
  const exact_means& sums() const { return sums_; }
  /// The exact sum of x_j * x_k divided by 2^product_scale(j, k).
  exact_sum products(int j, int k) const { return owner(j, k).products(j, k); }
  int product_scale(int j, int k) const { return owner(j, k).product_scale(j, k); }
  /// False when the sums needed more memory than allowed: then they are not
  /// whole.
  bool within_limit() const;

 private:
  static constexpr int batch_rows = 256;

  struct batch {
    std::vector<double> values;
    int rows = 0;
    /// Workers that have yet to add it.
    int pending = 0;
  };

  const exact_comoments& owner(int j, int k) const;
  /// Adds `rows` rows of `values` to the sums of worker `share`.
  void add_batch(int share, const double* values, int rows);
  /// Hands the filled batch to the workers (or adds it here without any).
  void hand_over();
  void work(int share);
  void stop_workers();

  std::size_t variables_;
  exact_means sums_;
  std::vector<std::unique_ptr<exact_comoments>> shares_;
  batch batches_[2];
  int filling_ = 0;
  int rows_filled_ = 0;

  // Shared with the workers, under mutex_: the number of batches handed
  // over (batch number b lives in batches_[b % 2]), each batch's pending
  // count, and whether the workers should stop.
  std::mutex mutex_;
  std::condition_variable changed_;
  long long handed_over_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace tarvona
