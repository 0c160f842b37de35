// The exact sum of a stream of doubles, and the double nearest to that sum
// divided by a count: the mean of the values as read, rounded once.
//
// Every finite double is a whole multiple of 2^-1074 below 2^1024, so any sum
// of them is a whole number of units of 2^-1074. The sum is kept as that
// whole number, in 67 digits of 32 bits: 2098 bits of range plus room for
// the carries of up to 2^32 - 1 values. Each digit lives in a signed 64-bit
// word, so that a value goes into two words without carrying: the low 32
// bits of its shifted significand into one, the rest (at most 52 bits) into
// the next. A word with a settled digit takes 2047 such additions without
// overflow; then the carries are settled. Nothing is rounded until the final
// division, so the result does not depend on the order of the values, the
// machine or the vector width.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

namespace tarvona {

class exact_sum {
 public:
  /// Where a finite double goes in the digits of a sum: `low` is added to
  /// the word of digit `index`, `high` to the next one. Both are signed as
  /// the value; |low| < 2^32 and |high| < 2^52.
  struct placement {
    int index;
    std::int64_t low;
    std::int64_t high;
  };
  static constexpr int digit_count = 67;
  /// Brings each of the `count` words but the top one back to a digit of
  /// 0 .. 2^32 - 1, carrying the rest upwards; the top word keeps the sign.
  static void settle_digits(std::int64_t* words, int count);
  /// Whether `value` is finite, and if so where it goes.
  static bool place(double value, placement& where) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const unsigned biased_exponent = static_cast<unsigned>(bits >> 52) & 0x7ff;
    if (biased_exponent == 0x7ff) return false;
    // Zeros and subnormals have no leading one and the scale of the smallest
    // normals; the lowest significand bit of any other double is worth
    // 2^(biased_exponent - 1) units.
    const bool normal = biased_exponent != 0;
    const std::uint64_t significand = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{normal} << 52);
    const unsigned position = biased_exponent - unsigned{normal};
    const unsigned shift = position & 31;
    const std::int64_t low = static_cast<std::int64_t>((significand << shift) & 0xffffffff);
    const std::int64_t high = static_cast<std::int64_t>(significand >> (32 - shift));
    // 0 for a positive value, -1 for a negative one: (x ^ -1) - -1 is -x.
    const std::int64_t sign = static_cast<std::int64_t>(bits) >> 63;
    where.index = static_cast<int>(position >> 5);
    where.low = (low ^ sign) - sign;
    where.high = (high ^ sign) - sign;
    return true;
  }

  /// Adds `value` without rounding (up to 2^32 - 1 values); infinities and
  /// not-a-numbers are summed apart in plain arithmetic and decide the
  /// quotient as a plain sum would.
  void add(double value);
  /// The double nearest to the sum divided by `count` (1 to 2^32 - 1), ties
  /// to even; an exact 0 gives +0.
  double quotient(std::uint32_t count) const;
  /// Whether an infinity or a not-a-number was added.
  bool finite() const { return non_finite_ == 0.0; }
  /// The sum of the finite values: `negative` takes its sign, the result the
  /// 32-bit digits of its magnitude in units of 2^-1074, least significant
  /// first.
  std::vector<std::uint32_t> magnitude_digits(bool& negative) const;
  /// Adds the whole number sum of words[i] * 2^(32 (first + i)) units of
  /// 2^-1074, for `count` words from digit `first` on (first + count at most
  /// digit_count): settled digits below 2^32 but for the top word, which
  /// may hold any signed value below 2^62 in magnitude.
  void add_digits(int first, const std::int64_t* words, int count);

 private:
  /// Additions a settled word can take before it could overflow.
  static constexpr int additions_between_settlements = 2047;
  using words = std::array<std::int64_t, digit_count>;

  static void settle(words& digits) { settle_digits(digits.data(), digit_count); }
  /// The settled magnitude of the sum, and its sign.
  words settled_magnitude(bool& negative) const;

  words words_{};
  double non_finite_ = 0.0;
  int unsettled_ = 0;
};

}  // namespace tarvona
