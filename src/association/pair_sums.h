// The exact sums of the products of many pairs of variables, kept in little
// memory: the sums a correlation pass needs for every pair.
//
// A full exact_sum spans the whole range of the doubles in 67 digits, over
// 500 bytes a pair. But the products of a pair, divided by the pair's scale
// (exact_comoments), stay near 1: the sums of a block of observations lie
// between 2^-180 and 2^12 or so while the variables keep near their first
// magnitudes. So each pair keeps only a window of twelve 32-bit digits, in
// 104 bytes: values whose bits lie between 2^-274 and 2^78 go into its lower
// eleven digits, and the top one takes only their carries, so it cannot
// overflow for any number of values a pass can add. A value outside goes
// into an exact_sum of the pair's own, made when first needed (a variable
// whose values grow to some 10^10 times its first ones, or shrink to 10^-14
// of them); a window and its exact_sum together hold the exact sum. How
// many of those may be made is limited, as the memory they take is; past
// the limit the sums are no longer whole and within_limit() says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "matrix/exact_sum.h"

namespace tarvona {

class pair_sums {
 public:
  /// `count` sums of 0; at most `overflow_limit` of them may take values
  /// outside their window.
  pair_sums(std::size_t count, std::size_t overflow_limit);

  /// Adds `value` to sum `index` without rounding; infinities and
  /// not-a-numbers are kept as exact_sum keeps them.
  void add(std::size_t index, double value) {
    exact_sum::placement where{};
    // Both words of the value below the top one.
    if (exact_sum::place(value, where) && where.index >= first_digit && where.index + 2 < first_digit + window_digits) {
      window& sum = windows_[index];
      sum.words[where.index - first_digit] += where.low;
      sum.words[where.index - first_digit + 1] += where.high;
      if (++sum.unsettled == additions_between_settlements) settle(sum);
      return;
    }
    add_outside(index, value);
  }

  /// Sum `index`, whole.
  exact_sum total(std::size_t index) const;
  /// False when more sums took values outside their windows than allowed:
  /// then the sums are not whole.
  bool within_limit() const { return within_limit_; }
  /// The bytes every sum takes before any value falls outside its window.
  static constexpr std::size_t bytes_per_sum = 104;
  /// The bytes of a sum that took a value outside its window.
  static constexpr std::size_t overflow_bytes = sizeof(exact_sum);

 private:
  static constexpr int window_digits = 12;
  /// The digit of 2^-274, in units of 2^-1074: 2^800 = 2^(32 * 25). The top
  /// digit is worth 2^78: the values of a pass, fewer than 2^33 below 2^78
  /// each, leave it below 2^33.
  static constexpr int first_digit = 25;
  /// A settled word takes this many additions of |low| < 2^32 or
  /// |high| < 2^52 before it could reach 2^62.
  static constexpr int additions_between_settlements = 1023;

  struct window {
    std::int64_t words[window_digits];
    /// Index of the pair's exact_sum among overflows_, or -1.
    std::int32_t overflow;
    std::int32_t unsettled;
  };
  static_assert(sizeof(window) == bytes_per_sum);

  static void settle(window& sum);
  void add_outside(std::size_t index, double value);

  std::vector<window> windows_;
  /// A deque, so that a new exact_sum never moves the others.
  std::deque<exact_sum> overflows_;
  std::size_t overflow_limit_;
  bool within_limit_ = true;
};

}  // namespace tarvona
