// The sum of any number of doubles without rounding, and its mean rounded
// once. Every finite double is a whole multiple of 2^-1074, so the sum is kept
// as an integer in those units, wide enough for the largest double added
// 2^64 times; the mean divides that integer and rounds the quotient to the
// nearest double (ties to even), as a division of the exact sum would.
#pragma once

#include <array>
#include <cstdint>

namespace tarvona {

class exact_sum {
 public:
  /// Adds a finite value.
  void add(double value);
  /// The sum divided by `count` (> 0), correctly rounded.
  double mean(std::uint64_t count) const;

 private:
  // 2^1024 * 2^1074 * 2^64 < 2^(64 * 34).
  static constexpr int limbs = 34;
  using wide = std::array<std::uint64_t, limbs>;
  wide positive_{};
  wide negative_{};
};

}  // namespace tarvona
