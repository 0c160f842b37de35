/*
 * Implements non-negative whole numbers of any size as 32-bit digits, least significant first,
 * always trimmed so that zero is the empty vector and the top digit is never 0; compare and
 * is_zero depend on that. Shifts, sums, products and the in-place double_and_add and subtract
 * combine into bit-at-a-time floor division and floor square root, each reporting whether anything
 * was left over. The bit queries then let round_to_double take such a floor result plus its
 * leftover flag and round it once, ties to even. exact_number pairs a magnitude with a sign and a
 * binary exponent, and difference and product keep such values exact.
 */
#include "association/big_integer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <utility>

namespace tarvona {

big_integer::big_integer(std::uint64_t value) {
  // The value is split into its low and high 32 bits; trim then drops a zero high half, so 5
  // becomes {5} and 0 becomes {}.
  digits_ = {static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32)};
  trim();
}

// The caller's digits may carry zero high digits, as quotient's do; trim restores the invariant.
big_integer big_integer::from_digits(std::vector<std::uint32_t> digits) {
  big_integer number;
  number.digits_ = std::move(digits);
  number.trim();
  return number;
}

void big_integer::trim() {
  while (!digits_.empty() && digits_.back() == 0) digits_.pop_back();
}

int big_integer::bit_length() const {
  if (digits_.empty()) return 0;
  // Example: digits {0, 5} give 32 * 1 + bit_width(5) = 32 + 3 = 35.
  return 32 * static_cast<int>(digits_.size() - 1) + std::bit_width(digits_.back());
}

int big_integer::trailing_zero_bits() const {
  for (std::size_t i = 0; i < digits_.size(); ++i) {
    // The first nonzero digit holds the lowest set bit: for {0, 8} that is 32 + 3 = 35.
    if (digits_[i] != 0) return 32 * static_cast<int>(i) + std::countr_zero(digits_[i]);
  }
  return 0;
}

bool big_integer::bit(int position) const {
  const std::size_t index = static_cast<std::size_t>(position / 32);
  // The position >= 0 test runs first, so the index of a negative position is never used;
  // positions above the top digit read as 0.
  return position >= 0 && index < digits_.size() && ((digits_[index] >> (position % 32)) & 1) != 0;
}

bool big_integer::any_bit_below(int position) const {
  if (position <= 0) return false;
  const std::size_t whole = static_cast<std::size_t>(position / 32);
  // Whole digits below the position come first; a number shorter than the position has all its
  // digits checked here.
  for (std::size_t i = 0; i < whole && i < digits_.size(); ++i) {
    if (digits_[i] != 0) return true;
  }
  if (whole >= digits_.size()) return false;
  // A position that is a multiple of 32 gives an empty mask, because the loop has already checked
  // every digit below it.
  const std::uint32_t part = (std::uint32_t{1} << (position % 32)) - 1;
  return (digits_[whole] & part) != 0;
}

std::uint64_t big_integer::bits_from(int low) const {
  // Bits below 0 are zeros: the window is the one from 0 moved up.
  if (low < 0) return low <= -64 ? 0 : bits_from(0) << -low;
  // The window spans the digit holding bit `low` and the two above it.
  const std::size_t index = static_cast<std::size_t>(low / 32);
  const int part = low % 32;
  const auto digit = [&](std::size_t i) -> std::uint64_t { return i < digits_.size() ? digits_[i] : 0; };
  std::uint64_t window = (digit(index) | digit(index + 1) << 32) >> part;
  // The guard avoids a shift by 64, which is undefined; with part 0 the two digits already fill
  // the window.
  if (part != 0) window |= digit(index + 2) << (64 - part);
  return window;
}

big_integer big_integer::shifted_left(int bits) const {
  if (digits_.empty() || bits == 0) return *this;
  const std::size_t whole = static_cast<std::size_t>(bits / 32);
  const int part = bits % 32;
  big_integer result;
  // One digit more than the input makes room for the bits that the partial shift pushes out of the
  // top digit.
  result.digits_.assign(digits_.size() + whole + 1, 0);
  for (std::size_t i = 0; i < digits_.size(); ++i) {
    // Each digit is moved in 64 bits and split over two result digits; for bits = 40 (whole 1,
    // part 8), digit i lands in digits i + 1 and i + 2.
    const std::uint64_t moved = static_cast<std::uint64_t>(digits_[i]) << part;
    result.digits_[i + whole] |= static_cast<std::uint32_t>(moved);
    result.digits_[i + whole + 1] |= static_cast<std::uint32_t>(moved >> 32);
  }
  result.trim();
  return result;
}

big_integer big_integer::shifted_right(int bits) const {
  const std::size_t whole = static_cast<std::size_t>(bits / 32);
  // Shifting out every digit leaves zero.
  if (whole >= digits_.size()) return big_integer();
  const int part = bits % 32;
  big_integer result;
  result.digits_.assign(digits_.size() - whole, 0);
  for (std::size_t i = whole; i < digits_.size(); ++i) {
    std::uint64_t window = digits_[i];
    // The next digit supplies the bits that move down into this one; the top digit has none above
    // it and gets zeros.
    if (i + 1 < digits_.size()) window |= static_cast<std::uint64_t>(digits_[i + 1]) << 32;
    result.digits_[i - whole] = static_cast<std::uint32_t>(window >> part);
  }
  result.trim();
  return result;
}

big_integer operator+(const big_integer& a, const big_integer& b) {
  const big_integer& longer = a.digits_.size() >= b.digits_.size() ? a : b;
  const big_integer& shorter = a.digits_.size() >= b.digits_.size() ? b : a;
  big_integer sum;
  // The extra top digit takes a final carry; trim removes it when it is 0.
  sum.digits_.assign(longer.digits_.size() + 1, 0);
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < longer.digits_.size(); ++i) {
    // The carry never exceeds 2 * (2^32 - 1) + 1, so it fits easily in 64 bits.
    carry += longer.digits_[i];
    if (i < shorter.digits_.size()) carry += shorter.digits_[i];
    sum.digits_[i] = static_cast<std::uint32_t>(carry);
    carry >>= 32;
  }
  sum.digits_.back() = static_cast<std::uint32_t>(carry);
  sum.trim();
  return sum;
}

big_integer operator-(const big_integer& a, const big_integer& b) {
  // Relies on a >= b, because subtract has no negative result.
  big_integer difference = a;
  difference.subtract(b);
  return difference;
}

big_integer operator*(const big_integer& a, const big_integer& b) {
  if (a.is_zero() || b.is_zero()) return big_integer();
  big_integer product;
  product.digits_.assign(a.digits_.size() + b.digits_.size(), 0);
  for (std::size_t i = 0; i < a.digits_.size(); ++i) {
    std::uint64_t carry = 0;
    for (std::size_t k = 0; k < b.digits_.size(); ++k) {
      // The sum is at most (2^32 - 1)^2 + 2 * (2^32 - 1) = 2^64 - 1, so it never overflows.
      carry += static_cast<std::uint64_t>(a.digits_[i]) * b.digits_[k] + product.digits_[i + k];
      product.digits_[i + k] = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    // Plain assignment is enough here: earlier rows write only up to digit i - 1 + b's size, so
    // this digit is still 0.
    product.digits_[i + b.digits_.size()] = static_cast<std::uint32_t>(carry);
  }
  product.trim();
  return product;
}

int compare(const big_integer& a, const big_integer& b) {
  // Because both are trimmed, more digits always means a larger number.
  if (a.digits_.size() != b.digits_.size()) return a.digits_.size() < b.digits_.size() ? -1 : 1;
  for (std::size_t i = a.digits_.size(); i-- > 0;) {
    if (a.digits_[i] != b.digits_[i]) return a.digits_[i] < b.digits_[i] ? -1 : 1;
  }
  return 0;
}

big_integer big_integer::quotient(const big_integer& numerator, const big_integer& denominator, bool& inexact) {
  // Long division one bit at a time: the quotients here are about 115 bits
  // long, so this stays cheap, and it is easy to see that it is right.
  const int quotient_bits = numerator.bit_length() - denominator.bit_length() + 1;
  if (quotient_bits <= 0) {
    inexact = !numerator.is_zero();
    return big_integer();
  }
  // The remainder starts as the numerator's bits above the quotient bits, which are one bit
  // shorter than the denominator and so below it. Example 13 / 3: quotient_bits = 4 - 2 + 1 = 3,
  // remainder 1. Bits 1, 0, 1 then give remainders 3 (subtract, set bit 2), 0 and 1, so the
  // quotient is 4 with remainder 1, inexact.
  big_integer remainder = numerator.shifted_right(quotient_bits);
  // Sized for every quotient bit; from_digits trims the unused high digits.
  std::vector<std::uint32_t> digits(static_cast<std::size_t>(quotient_bits / 32 + 1), 0);
  for (int position = quotient_bits - 1; position >= 0; --position) {
    remainder.double_and_add(numerator.bit(position) ? 1 : 0);
    if (compare(remainder, denominator) >= 0) {
      remainder.subtract(denominator);
      digits[static_cast<std::size_t>(position / 32)] |= std::uint32_t{1} << (position % 32);
    }
  }
  inexact = !remainder.is_zero();
  return from_digits(std::move(digits));
}

big_integer big_integer::square_root(bool& inexact) const {
  // Two bits of the number at a time from the top: the number so far is
  // root^2 + rest, and root gains one bit per step.
  big_integer rest;
  big_integer root;
  big_integer trial;
  // Starts at the even position at or just below the top bit. Example 25 (11001, length 5):
  // position 4, and the pairs 01, 10, 01 give rest 1 (root 1), then 2 (trial 5, root 2), then 9
  // (trial 9, root 5, rest 0), so the result is exact. Zero runs no step and gives 0, exact.
  for (int position = (bit_length() + 1) / 2 * 2 - 2; position >= 0; position -= 2) {
    rest.double_and_add(bit(position + 1) ? 1 : 0);
    rest.double_and_add(bit(position) ? 1 : 0);
    // trial = 4 * root + 1
    trial = root;
    trial.double_and_add(0);
    trial.double_and_add(1);
    const bool taken = compare(rest, trial) >= 0;
    if (taken) rest.subtract(trial);
    root.double_and_add(taken ? 1 : 0);
  }
  inexact = !rest.is_zero();
  return root;
}

void big_integer::double_and_add(std::uint32_t bit_value) {
  std::uint32_t carry = bit_value;
  for (std::uint32_t& digit : digits_) {
    const std::uint32_t next = digit >> 31;
    digit = (digit << 1) | carry;
    carry = next;
  }
  // A top bit carried out becomes a new digit. Doubling zero with 0 pushes nothing, so zero stays
  // empty.
  if (carry != 0) digits_.push_back(carry);
}

void big_integer::subtract(const big_integer& other) {
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < digits_.size(); ++i) {
    std::int64_t digit = static_cast<std::int64_t>(digits_[i]) - borrow;
    if (i < other.digits_.size()) digit -= other.digits_[i];
    else if (borrow == 0) break;
    borrow = digit < 0 ? 1 : 0;
    // Adding 2^32 on a borrow turns the negative difference into its 32-bit digit.
    digits_[i] = static_cast<std::uint32_t>(digit + (borrow << 32));
  }
  trim();
}

exact_number difference(const exact_number& a, const exact_number& b) {
  // Bring both to the lower exponent, then subtract magnitudes with signs.
  const int exponent = std::min(a.exponent, b.exponent);
  // Both shifts are by the exponent gap and never negative. Example: 3 * 2^2 minus 1 * 2^0 becomes
  // 12 - 1 = 11 at exponent 0.
  const big_integer left = a.magnitude.shifted_left(a.exponent - exponent);
  const big_integer right = b.magnitude.shifted_left(b.exponent - exponent);
  exact_number result;
  result.exponent = exponent;
  // Opposite signs add magnitudes and keep a's sign; with equal signs the larger magnitude
  // decides, and the sign flips when b's is larger.
  if (a.negative != b.negative) {
    result.negative = a.negative;
    result.magnitude = left + right;
  } else if (compare(left, right) >= 0) {
    result.negative = a.negative;
    result.magnitude = left - right;
  } else {
    result.negative = !a.negative;
    result.magnitude = right - left;
  }
  // A zero result is never negative.
  if (result.magnitude.is_zero()) result.negative = false;
  return result;
}

exact_number product(const exact_number& a, const exact_number& b) {
  exact_number result;
  result.magnitude = a.magnitude * b.magnitude;
  // A zero product is never negative, whatever the signs.
  result.negative = !result.magnitude.is_zero() && a.negative != b.negative;
  result.exponent = a.exponent + b.exponent;
  return result;
}

exact_number without_trailing_zeros(exact_number number) {
  // Zero comes back as the default value, with exponent 0.
  if (number.magnitude.is_zero()) return exact_number{};
  const int zeros = number.magnitude.trailing_zero_bits();
  number.magnitude = number.magnitude.shifted_right(zeros);
  // Example: magnitude 12 at exponent 1 becomes 3 at exponent 3.
  number.exponent += zeros;
  return number;
}

double round_to_double(const big_integer& magnitude, int exponent, bool inexact, bool negative) {
  const int length = magnitude.bit_length();
  if (length == 0) return negative ? -0.0 : 0.0;
  // Keep 53 bits, or fewer where the result is subnormal: its last bit is
  // worth 2^-1074.
  int dropped = length - 53;
  // Example: length 60 and exponent -1100 give dropped 7, but -1093 < -1074, so dropped becomes 26
  // and 34 bits are kept.
  if (exponent + dropped < -1074) dropped = -1074 - exponent;
  double result = 0.0;
  if (dropped <= 0) {
    // The whole magnitude fits in 53 bits and converts exactly. `inexact` is not read on this
    // path, which is why the header asks for magnitudes of at least 55 bits.
    result = std::ldexp(static_cast<double>(magnitude.bits_from(0)), exponent);
  } else {
    std::uint64_t kept = magnitude.bits_from(dropped);
    const bool half = magnitude.bit(dropped - 1);
    const bool beyond_half = inexact || magnitude.any_bit_below(dropped - 1);
    // The bit just below the kept ones decides the rounding. The kept part rounds up when that bit
    // is set and anything lies beyond it, including an inexact leftover; on an exact half it
    // rounds up only when odd, so 5 becomes 6 and 4 stays 4.
    if (half && (beyond_half || (kept & 1) != 0)) ++kept;
    // kept is at most 2^53 and the scaling by a power of two is exact.
    result = std::ldexp(static_cast<double>(kept), exponent + dropped);
  }
  return negative ? -result : result;
}

}  // namespace tarvona
