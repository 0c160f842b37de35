#include "association/moment_pipeline.h"

#include <cstdlib>
#include <string_view>

namespace tarvona {

int pass_threads() {
  if (const char* setting = std::getenv("TARVONA_THREADS")) {
    const std::string_view text(setting);
    if (text == "1") return 1;
    if (text == "2") return 2;
  }
  return std::thread::hardware_concurrency() >= 2 ? 2 : 1;
}

moment_pipeline::moment_pipeline(int variables, int threads)
    : variables_(static_cast<std::size_t>(variables)), sums_(variables), comoments_(variables) {
  for (std::vector<double>& batch : batches_) batch.resize(batch_rows * variables_);
  filling_ = &batches_[0];
  if (threads > 1) worker_ = std::thread([this] { work(); });
}

moment_pipeline::~moment_pipeline() {
  if (!worker_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  worker_.join();
}

void moment_pipeline::commit_row() {
  if (++rows_filled_ == batch_rows) hand_over();
}

void moment_pipeline::add_batch(const std::vector<double>& batch, int rows) {
  const double* row = batch.data();
  int added = 0;
  for (; added + 2 <= rows; added += 2, row += 2 * variables_) sums_.add_pair(row, row + variables_);
  if (added < rows) sums_.add(row);
  comoments_.add_rows(batch.data(), rows);
}

void moment_pipeline::hand_over() {
  if (!worker_.joinable()) {
    add_batch(*filling_, rows_filled_);
    rows_filled_ = 0;
    return;
  }
  std::vector<double>* next = filling_ == &batches_[0] ? &batches_[1] : &batches_[0];
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return waiting_ == nullptr; });
    waiting_ = filling_;
    waiting_rows_ = rows_filled_;
    changed_.notify_all();
    // The other batch is free once the worker is no longer adding it.
    changed_.wait(lock, [this, next] { return adding_ != next; });
  }
  filling_ = next;
  rows_filled_ = 0;
}

void moment_pipeline::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return waiting_ != nullptr || stopping_; });
    if (stopping_) return;
    std::vector<double>* batch = waiting_;
    const int rows = waiting_rows_;
    adding_ = batch;
    waiting_ = nullptr;
    changed_.notify_all();
    lock.unlock();
    add_batch(*batch, rows);
    lock.lock();
    adding_ = nullptr;
    changed_.notify_all();
  }
}

void moment_pipeline::finish() {
  if (rows_filled_ > 0) hand_over();
  if (worker_.joinable()) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return waiting_ == nullptr && adding_ == nullptr; });
  }
  comoments_.finish();
}

}  // namespace tarvona
