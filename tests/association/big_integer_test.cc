// The whole numbers behind the rounding of the moments, against 128-bit
// arithmetic and a bit-by-bit reading of their digits.
#include "association/big_integer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace tarvona {
namespace {

using u128 = unsigned __int128;

big_integer of(u128 value) {
  return big_integer::from_digits({static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32),
                                   static_cast<std::uint32_t>(value >> 64), static_cast<std::uint32_t>(value >> 96)});
}

u128 value_of(const big_integer& number) {
  return static_cast<u128>(number.bits_from(64)) << 64 | number.bits_from(0);
}

// Bits low .. low + 63 of the number with `digits`, read one at a time.
std::uint64_t window_by_bits(const std::vector<std::uint32_t>& digits, int low) {
  std::uint64_t window = 0;
  for (int i = 0; i < 64; ++i) {
    const int position = low + i;
    if (position < 0 || position / 32 >= static_cast<int>(digits.size())) continue;
    if ((digits[static_cast<std::size_t>(position / 32)] >> (position % 32)) & 1)
      window |= std::uint64_t{1} << i;
  }
  return window;
}

TEST(BigIntegerTest, WindowsOfBitsAtEveryOffset) {
  // Five digits whose bits differ at every position a window can start.
  const std::vector<std::uint32_t> digits = {0x89abcdefu, 0x01234567u, 0xfedcba98u, 0x76543210u, 0x0000a5c3u};
  const big_integer number = big_integer::from_digits(digits);
  for (int low = -70; low <= 5 * 32 + 3; ++low)
    EXPECT_EQ(window_by_bits(digits, low), number.bits_from(low)) << "from bit " << low;
  EXPECT_EQ(0u, big_integer().bits_from(0));
  EXPECT_EQ(0u, big_integer().bits_from(-5));
}

TEST(BigIntegerTest, QuotientsAndRootsAgreeWith128BitArithmetic) {
  std::mt19937_64 random(20261217);
  for (int trial = 0; trial < 2000; ++trial) {
    // Random lengths, so that short and long operands and quotients of
    // every length come up.
    const int numerator_bits = 1 + static_cast<int>(random() % 128);
    const int denominator_bits = 1 + static_cast<int>(random() % 64);
    const u128 numerator_value = (static_cast<u128>(random()) << 64 | random()) >> (128 - numerator_bits);
    const u128 denominator_value = (random() >> (64 - denominator_bits)) | 1;
    bool inexact = false;
    const big_integer quotient = big_integer::quotient(of(numerator_value), of(denominator_value), inexact);
    ASSERT_EQ(numerator_value / denominator_value, value_of(quotient)) << trial;
    EXPECT_EQ(numerator_value % denominator_value != 0, inexact) << trial;

    bool root_inexact = false;
    const big_integer root = of(numerator_value).square_root(root_inexact);
    const u128 r = value_of(root);
    ASSERT_LE(r * r, numerator_value) << trial;
    if (r + 1 < static_cast<u128>(1) << 64) {
      ASSERT_GT((r + 1) * (r + 1), numerator_value) << trial;
    }
    EXPECT_EQ(r * r != numerator_value, root_inexact) << trial;
  }
}

}  // namespace
}  // namespace tarvona
