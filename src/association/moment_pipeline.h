// The exact sums of the correlation pass, taken on a second thread while the
// first reads and converts the next observations.
//
// Observations are handed over in batches of a fixed even number of rows,
// and each batch is added in file order, two rows at a time, whatever the
// number of threads: the sums are exact anyway, so no order could change a
// bit, but this keeps even the work done the same.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "association/exact_comoments.h"
#include "association/exact_means.h"

namespace tarvona {

/// Threads the correlation pass uses: TARVONA_THREADS when it holds 1 or 2,
/// else 2 where the machine has two cores or more, else 1.
int pass_threads();

class moment_pipeline {
 public:
  /// `threads` 1 adds every batch on the calling thread; 2 on a worker.
  moment_pipeline(int variables, int threads);
  /// Stops the worker, also when the pass ends early with an error.
  ~moment_pipeline();
  moment_pipeline(const moment_pipeline&) = delete;
  moment_pipeline& operator=(const moment_pipeline&) = delete;

  /// The row to fill with the next observation's values; call commit_row()
  /// when it is filled.
  double* next_row() { return filling_->data() + static_cast<std::size_t>(rows_filled_) * variables_; }
  void commit_row();
  /// Adds what is left and waits for the worker; then the sums are final.
  void finish();

  const exact_means& sums() const { return sums_; }
  const exact_comoments& comoments() const { return comoments_; }

 private:
  static constexpr int batch_rows = 256;

  /// Adds the first `rows` rows of `batch` to the sums.
  void add_batch(const std::vector<double>& batch, int rows);
  /// Hands the filled batch over (or adds it here with one thread).
  void hand_over();
  void work();

  std::size_t variables_;
  exact_means sums_;
  exact_comoments comoments_;
  std::vector<double> batches_[2];
  std::vector<double>* filling_;
  int rows_filled_ = 0;

  // Shared with the worker, under mutex_: the batch waiting to be added
  // (null when none) and its rows, the batch being added, and whether the
  // worker should stop.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<double>* waiting_ = nullptr;
  int waiting_rows_ = 0;
  std::vector<double>* adding_ = nullptr;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace tarvona
