// Whole numbers of any size, and the rounding of their quotients and square
// roots to doubles.
//
// The standard deviations and correlations are rounded from exact sums: the
// co-moments are whole numbers of a small power of two, often far longer than
// 64 bits. Only what that rounding needs is here: sums, differences,
// products, shifts, floor quotients and floor square roots that also tell
// whether they were exact, so that a result rounds once, ties to even.
#pragma once

#include <cstdint>
#include <vector>

namespace tarvona {

/// A whole number of any size, not negative.
class big_integer {
 public:
  big_integer() = default;
  explicit big_integer(std::uint64_t value);
  /// The number whose 32-bit digits are `digits`, least significant first.
  static big_integer from_digits(std::vector<std::uint32_t> digits);

  bool is_zero() const { return digits_.empty(); }
  /// Bits up to and including the highest set one; 0 for zero.
  int bit_length() const;
  /// Zero bits below the lowest set one; 0 for zero.
  int trailing_zero_bits() const;
  bool bit(int position) const;
  /// Whether any bit below `position` is set.
  bool any_bit_below(int position) const;
  /// Bits `low` .. `low` + 63.
  std::uint64_t bits_from(int low) const;

  big_integer shifted_left(int bits) const;
  big_integer shifted_right(int bits) const;

  friend big_integer operator+(const big_integer& a, const big_integer& b);
  /// a - b for a >= b.
  friend big_integer operator-(const big_integer& a, const big_integer& b);
  friend big_integer operator*(const big_integer& a, const big_integer& b);
  /// -1, 0 or 1 as a is below, equal to or above b.
  friend int compare(const big_integer& a, const big_integer& b);

  /// floor(numerator / denominator) for a denominator above 0; `inexact`
  /// tells whether a remainder was left.
  static big_integer quotient(const big_integer& numerator, const big_integer& denominator, bool& inexact);
  /// floor(square root); `inexact` tells whether the number was no square.
  big_integer square_root(bool& inexact) const;

 private:
  void trim();
  /// this = 2 * this + bit_value (0 or 1), in place.
  void double_and_add(std::uint32_t bit_value);
  /// this -= other, for other <= this, in place.
  void subtract(const big_integer& other);
  std::vector<std::uint32_t> digits_;
};

/// A signed exact number: magnitude times 2^exponent.
struct exact_number {
  bool negative = false;
  big_integer magnitude;
  int exponent = 0;
};

/// a - b, exact.
exact_number difference(const exact_number& a, const exact_number& b);
/// a * b, exact.
exact_number product(const exact_number& a, const exact_number& b);
/// The same number with the trailing zero bits of its magnitude moved into
/// the exponent, which keeps later products short.
exact_number without_trailing_zeros(exact_number number);

/// The double nearest to (magnitude + f) * 2^exponent, with 0 <= f < 1 and f
/// above 0 exactly when `inexact`; ties to even, subnormals rounded once.
/// The magnitude needs at least 2 bits more than a double keeps (55) for
/// `inexact` to count as a part below the rounding bit.
double round_to_double(const big_integer& magnitude, int exponent, bool inexact, bool negative);

}  // namespace tarvona
