/*
 * Splits the pairs of variables among exact_comoments shares and adds observations to them in
 * double-buffered batches of 256 rows. The calling thread fills one batch through next_row and
 * commit_row while one worker per share adds the other. handed_over_ and each batch's pending
 * count, under mutex_, tell the workers what to add and tell the caller when a buffer is free.
 * Share 0 also feeds the per-variable sums. With fewer than two threads, or when no thread can be
 * started, hand_over adds every share on the calling thread.
 */
#include "association/moment_pipeline.h"

#include <string>
#include <system_error>

namespace tarvona {

namespace {

/// The first row of each share of the upper triangle, and the end: rows cut
/// where the pairs before them reach an equal part of all pairs.
std::vector<int> share_rows(int variables, int shares) {
  const long long pairs = static_cast<long long>(variables) * (variables + 1) / 2;
  std::vector<int> rows = {0};
  long long before = 0;
  // Example: 4 variables in 2 shares give 10 pairs. Row 0 brings 4 (8 < 10), and rows 0 and 1
  // bring 7 (14 >= 10), so rows are {0, 2, 4}: shares of 7 and 3 pairs. Padding with variables
  // leaves trailing shares empty when rows run out first.
  for (int j = 0; j < variables && static_cast<int>(rows.size()) < shares; ++j) {
    before += variables - j;
    if (before * shares >= pairs * static_cast<long long>(rows.size())) rows.push_back(j + 1);
  }
  while (static_cast<int>(rows.size()) <= shares) rows.push_back(variables);
  rows.back() = variables;
  return rows;
}

}  // namespace

moment_pipeline::moment_pipeline(int variables, int threads, std::size_t overflow_limit)
    : variables_(static_cast<std::size_t>(variables)), sums_(variables) {
  const std::vector<int> rows = share_rows(variables, threads);
  const std::size_t shares = rows.size() - 1;
  for (std::size_t share = 0; share < shares; ++share)
    shares_.push_back(
        std::make_unique<exact_comoments>(variables, rows[share], rows[share + 1], overflow_limit / shares));
  for (batch& each : batches_) each.values.resize(batch_rows * variables_);
  if (threads < 2) return;
  try {
    for (int share = 0; share < static_cast<int>(shares_.size()); ++share)
      workers_.emplace_back([this, share] { work(share); });
  } catch (const std::system_error&) {
    // No thread to be had: the calling thread adds every share itself.
    stop_workers();
  }
}

void moment_pipeline::stop_workers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
}

moment_pipeline::~moment_pipeline() { stop_workers(); }

const exact_comoments& moment_pipeline::owner(int j, int k) const {
  for (const auto& share : shares_) {
    if (share->holds(j, k)) return *share;
  }
  return *shares_.back();
}

bool moment_pipeline::within_limit() const {
  for (const auto& share : shares_) {
    if (!share->within_limit()) return false;
  }
  return true;
}

void moment_pipeline::commit_row() {
  if (++rows_filled_ == batch_rows) hand_over();
}

void moment_pipeline::add_batch(int share, const double* values, int rows) {
  if (share == 0) {
    int added = 0;
    const double* row = values;
    // Only share 0 touches sums_, so the means need no lock. Rows go in pairs, and an odd last row
    // goes alone.
    for (; added + 2 <= rows; added += 2, row += 2 * variables_) sums_.add_pair(row, row + variables_);
    if (added < rows) sums_.add(row);
  }
  shares_[static_cast<std::size_t>(share)]->add_rows(values, rows);
}

void moment_pipeline::hand_over() {
  batch& filled = batches_[filling_];
  filled.rows = rows_filled_;
  rows_filled_ = 0;
  if (workers_.empty()) {
    for (int share = 0; share < static_cast<int>(shares_.size()); ++share)
      add_batch(share, filled.values.data(), filled.rows);
    return;
  }
  // The caller switches buffers, then waits until every worker has added the batch handed over
  // before. So only one batch is read while the next is filled.
  filling_ = 1 - filling_;
  std::unique_lock<std::mutex> lock(mutex_);
  filled.pending = static_cast<int>(workers_.size());
  ++handed_over_;
  changed_.notify_all();
  // The other batch can be filled once every worker has added it.
  changed_.wait(lock, [this] { return batches_[filling_].pending == 0; });
}

void moment_pipeline::work(int share) {
  long long next = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this, next] { return handed_over_ > next || stopping_; });
    if (stopping_) return;
    batch& current = batches_[next % 2];
    // The lock is released while adding, so the caller and the other workers can go on; the last
    // worker to finish a batch wakes the caller.
    lock.unlock();
    add_batch(share, current.values.data(), current.rows);
    lock.lock();
    if (--current.pending == 0) changed_.notify_all();
    ++next;
  }
}

void moment_pipeline::finish() {
  if (rows_filled_ > 0) hand_over();
  if (!workers_.empty()) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return batches_[0].pending == 0 && batches_[1].pending == 0; });
  }
  for (auto& share : shares_) share->finish();
}

}  // namespace tarvona
