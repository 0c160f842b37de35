/*
 * Keeps each pair's sum as a window of twelve 64-bit words, plus an exact_sum in a deque for
 * values the window cannot take. add_outside makes that exact_sum on first need; past the limit it
 * drops the value and clears within_limit_. total folds a settled copy of the window into it.
 */
#include "association/pair_sums.h"

#include <new>

namespace tarvona {

pair_sums::pair_sums(std::size_t count, std::size_t overflow_limit)
    : windows_(count, window{{}, -1, 0}), overflow_limit_(overflow_limit) {}

void pair_sums::settle(window& sum) {
  exact_sum::settle_digits(sum.words, window_digits);
  sum.unsettled = 0;
}

void pair_sums::add_outside(std::size_t index, double value) {
  window& sum = windows_[index];
  if (sum.overflow < 0) {
    if (overflows_.size() >= overflow_limit_) {
      within_limit_ = false;
      return;
    }
    // Sums are added on worker threads, where no exception may escape.
    try {
      overflows_.emplace_back();
    } catch (const std::bad_alloc&) {
      within_limit_ = false;
      return;
    }
    sum.overflow = static_cast<std::int32_t>(overflows_.size() - 1);
  }
  overflows_[static_cast<std::size_t>(sum.overflow)].add(value);
}

exact_sum pair_sums::total(std::size_t index) const {
  window sum = windows_[index];
  settle(sum);
  // The copy is settled, not the stored window, so total stays const and the live window keeps its
  // count of unsettled additions.
  exact_sum whole = sum.overflow < 0 ? exact_sum() : overflows_[static_cast<std::size_t>(sum.overflow)];
  whole.add_digits(first_digit, sum.words, window_digits);
  return whole;
}

}  // namespace tarvona
