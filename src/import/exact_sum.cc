#include "import/exact_sum.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace tarvona {

namespace {

using wide = std::array<std::uint64_t, 34>;

// Adds `value` shifted left by `shift` bits.
void add_shifted(wide& sum, std::uint64_t value, int shift) {
  std::size_t limb = static_cast<std::size_t>(shift / 64);
  int offset = shift % 64;
  std::uint64_t low = value << offset;
  std::uint64_t high = offset == 0 ? 0 : value >> (64 - offset);
  unsigned __int128 carry = static_cast<unsigned __int128>(sum[limb]) + low;
  sum[limb] = static_cast<std::uint64_t>(carry);
  carry = (carry >> 64) + sum[limb + 1] + high;
  sum[limb + 1] = static_cast<std::uint64_t>(carry);
  for (std::size_t i = limb + 2; i < sum.size() && (carry >> 64) != 0; ++i) {
    carry = static_cast<unsigned __int128>(sum[i]) + 1;
    sum[i] = static_cast<std::uint64_t>(carry);
  }
}

// a < b, as unsigned integers.
bool less(const wide& a, const wide& b) {
  for (std::size_t i = a.size(); i-- > 0;) {
    if (a[i] != b[i]) return a[i] < b[i];
  }
  return false;
}

// a - b for a >= b.
wide difference(const wide& a, const wide& b) {
  wide result{};
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::uint64_t subtrahend = b[i] + borrow;
    borrow = (subtrahend < borrow || a[i] < subtrahend) ? 1 : 0;
    result[i] = a[i] - subtrahend;
  }
  return result;
}

// The bit at `position` of a number of `words.size()` limbs (0 past the end).
bool bit_at(const std::array<std::uint64_t, 35>& words, int position) {
  if (position < 0) return false;
  return ((words[static_cast<std::size_t>(position / 64)] >> (position % 64)) & 1) != 0;
}

}  // namespace

void exact_sum::add(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const int biased_exponent = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t significand = bits & ((1ULL << 52) - 1);
  // A subnormal is significand * 2^-1074; a normal number is
  // (significand + 2^52) * 2^(exponent - 1075).
  int shift = 0;
  if (biased_exponent != 0) {
    significand |= 1ULL << 52;
    shift = biased_exponent - 1;
  }
  if (significand == 0) return;
  add_shifted((bits >> 63) != 0 ? negative_ : positive_, significand, shift);
}

double exact_sum::mean(std::uint64_t count) const {
  const bool negative = less(positive_, negative_);
  const wide magnitude = negative ? difference(negative_, positive_) : difference(positive_, negative_);
  // Twice the sum, divided by the count: the quotient in units of 2^-1075
  // leaves one bit below the smallest double step, the remainder tells
  // whether anything lies below that.
  std::array<std::uint64_t, 35> doubled{};
  for (std::size_t i = 0; i < magnitude.size(); ++i) {
    doubled[i] |= magnitude[i] << 1;
    doubled[i + 1] = magnitude[i] >> 63;
  }
  std::array<std::uint64_t, 35> quotient{};
  unsigned __int128 remainder = 0;
  for (std::size_t i = doubled.size(); i-- > 0;) {
    unsigned __int128 part = (remainder << 64) | doubled[i];
    quotient[i] = static_cast<std::uint64_t>(part / count);
    remainder = part % count;
  }
  int top = -1;
  for (std::size_t i = quotient.size(); i-- > 0;) {
    if (quotient[i] != 0) {
      top = static_cast<int>(64 * i) + 63 - std::countl_zero(quotient[i]);
      break;
    }
  }
  if (top < 0 && remainder == 0) return 0.0;
  // Keep 53 bits, or fewer in the subnormal range, where the step is two
  // units; drop the rest with round to nearest, ties to even.
  const int dropped = std::max(top - 52, 1);
  std::uint64_t kept = 0;
  for (int b = 52; b >= 0; --b) kept = (kept << 1) | (bit_at(quotient, dropped + b) ? 1 : 0);
  const bool round_bit = bit_at(quotient, dropped - 1);
  bool sticky = remainder != 0;
  for (int b = 0; b < dropped - 1 && !sticky; ++b) sticky = bit_at(quotient, b);
  if (round_bit && (sticky || (kept & 1) != 0)) ++kept;
  const double result = std::ldexp(static_cast<double>(kept), dropped - 1075);
  return negative ? -result : result;
}

}  // namespace tarvona
