#include "matrix/exact_sum.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace tarvona {

namespace {

constexpr int significand_bits = 53;

/// Bits `low` .. `low` + 63 of the whole number held in 32-bit digits,
/// least significant first; bits past the last digit are 0.
template <std::size_t size>
std::uint64_t bits_from(const std::array<std::uint32_t, size>& digits, int low) {
  const int first = low / 32;
  const int offset = low % 32;
  std::uint64_t window = 0;
  for (int i = first; i < first + 3 && i < static_cast<int>(size); ++i) {
    const int place = 32 * (i - first) - offset;
    if (place < 0) {
      window |= digits[static_cast<std::size_t>(i)] >> -place;
    } else if (place < 64) {
      window |= static_cast<std::uint64_t>(digits[static_cast<std::size_t>(i)]) << place;
    }
  }
  return window;
}

/// Whether any bit below bit `position` of the whole number is set.
template <std::size_t size>
bool any_bit_below(const std::array<std::uint32_t, size>& digits, int position) {
  const int whole = position / 32;
  for (int i = 0; i < whole; ++i) {
    if (digits[static_cast<std::size_t>(i)] != 0) return true;
  }
  const std::uint32_t part = (std::uint32_t{1} << (position % 32)) - 1;
  return (digits[static_cast<std::size_t>(whole)] & part) != 0;
}

}  // namespace

void exact_sum::add(double value) {
  placement where{};
  if (!place(value, where)) {
    non_finite_ += value;
    return;
  }
  words_[static_cast<std::size_t>(where.index)] += where.low;
  words_[static_cast<std::size_t>(where.index) + 1] += where.high;
  if (++unsettled_ == additions_between_settlements) {
    settle(words_);
    unsettled_ = 0;
  }
}

void exact_sum::add_digits(int first, const std::int64_t* words, int count) {
  // Settled, every word but the top one is a digit below 2^32, and the top
  // one stays far from overflow; a settled digit plus another fits a word.
  settle(words_);
  unsettled_ = 0;
  for (int i = 0; i < count; ++i) words_[static_cast<std::size_t>(first + i)] += words[i];
  settle(words_);
}

void exact_sum::settle_digits(std::int64_t* words, int count) {
  std::int64_t carry = 0;
  for (int i = 0; i + 1 < count; ++i) {
    const std::int64_t word = words[i] + carry;
    carry = word >> 32;
    words[i] = word & 0xffffffff;
  }
  words[count - 1] += carry;
}

exact_sum::words exact_sum::settled_magnitude(bool& negative) const {
  // The sign of the sum is that of the top word once settled. Negating every
  // word of the unsettled copy and settling again gives the magnitude of a
  // negative sum.
  words sum = words_;
  settle(sum);
  negative = sum[digit_count - 1] < 0;
  if (negative) {
    sum = words_;
    for (std::int64_t& word : sum) word = -word;
    settle(sum);
  }
  return sum;
}

std::vector<std::uint32_t> exact_sum::magnitude_digits(bool& negative) const {
  const words sum = settled_magnitude(negative);
  std::vector<std::uint32_t> digits(sum.size());
  for (std::size_t i = 0; i < sum.size(); ++i) digits[i] = static_cast<std::uint32_t>(sum[i]);
  return digits;
}

double exact_sum::quotient(std::uint32_t count) const {
  // Any infinity or not-a-number among the values decides the result, as it
  // would in a plain sum; the finite part cannot change it.
  if (non_finite_ != 0.0) return non_finite_ / static_cast<double>(count);

  bool negative = false;
  const words sum = settled_magnitude(negative);

  // Long division by the count, from the top digit down: quotient digits and
  // a remainder below the count.
  std::array<std::uint32_t, digit_count> quotient{};
  std::uint64_t remainder = 0;
  for (int i = digit_count - 1; i >= 0; --i) {
    const std::uint64_t current =
        (remainder << 32) | static_cast<std::uint64_t>(sum[static_cast<std::size_t>(i)]);
    quotient[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(current / count);
    remainder = current % count;
  }

  int length = 0;  // bits of the whole quotient
  for (int i = digit_count - 1; i >= 0; --i) {
    if (quotient[static_cast<std::size_t>(i)] != 0) {
      length = 32 * i + std::bit_width(quotient[static_cast<std::size_t>(i)]);
      break;
    }
  }
  // The result keeps the top 53 bits of the quotient, or all of them when it
  // is shorter: a mean below 2^53 units is a subnormal or a normal of the
  // lowest exponent, whose last bit is worth one unit.
  const int dropped = length > significand_bits ? length - significand_bits : 0;
  std::uint64_t significand = bits_from(quotient, dropped);
  bool round_up = false;
  if (dropped == 0) {
    // The fraction is remainder / count; compare it with one half.
    const std::uint64_t twice = 2 * remainder;
    round_up = twice > count || (twice == count && (significand & 1) != 0);
  } else {
    const bool half = (bits_from(quotient, dropped - 1) & 1) != 0;
    const bool beyond_half = remainder != 0 || any_bit_below(quotient, dropped - 1);
    round_up = half && (beyond_half || (significand & 1) != 0);
  }
  significand += round_up ? 1 : 0;
  // A significand of 2^52 .. 2^53 with `dropped` shifts is the double whose
  // bits are significand + dropped * 2^52 (the leading one steps the biased
  // exponent from 0 to 1); below 2^52 it is the subnormal of those bits. A
  // significand rounded up to 2^53 carries into the exponent the same way.
  // The mean of finite doubles is at most their largest magnitude, so this
  // never reaches the infinity pattern.
  const std::uint64_t magnitude = significand + (static_cast<std::uint64_t>(dropped) << 52);
  return std::bit_cast<double>(magnitude | (std::uint64_t{negative} << 63));
}

}  // namespace tarvona
