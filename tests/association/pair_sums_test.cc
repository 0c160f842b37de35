// The compact sums of pairs must hold the very sum an exact_sum holds,
// whether the values fall inside a pair's window, outside it or both, and
// across the settling of the window's carries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "association/pair_sums.h"
#include "matrix/exact_sum.h"

namespace tarvona::testing {
namespace {

std::vector<std::uint32_t> digits_of(const exact_sum& sum, bool& negative) { return sum.magnitude_digits(negative); }

struct spread_case {
  const char* name;
  int lowest_exponent;
  int highest_exponent;
};

TEST(PairSumsTest, HoldTheExactSumOfAnyValues) {
  const spread_case cases[] = {
      {"inside the window", -150, 30},
      {"near its edges", -280, 85},
      {"far outside it", -1070, 1000},
      {"around 1, many carries", -2, 34},
      {"near the top, many carries", 70, 77},
  };
  for (const spread_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937_64 engine(11);
    std::uniform_int_distribution<int> exponent(c.lowest_exponent, c.highest_exponent);
    std::uniform_real_distribution<double> fraction(-1.0, 1.0);
    pair_sums sums(3, 3);
    exact_sum plain[3];
    // Past several settlements of the windows, with sums that cancel.
    for (int i = 0; i < 5000; ++i) {
      const std::size_t pair = static_cast<std::size_t>(i % 3);
      const double value = std::ldexp(fraction(engine), exponent(engine));
      sums.add(pair, value);
      plain[pair].add(value);
      if (pair == 2) {
        sums.add(pair, -value);
        plain[pair].add(-value);
      }
    }
    EXPECT_TRUE(sums.within_limit());
    for (std::size_t pair = 0; pair < 3; ++pair) {
      bool expected_negative = false, negative = false;
      const std::vector<std::uint32_t> expected = digits_of(plain[pair], expected_negative);
      EXPECT_EQ(digits_of(sums.total(pair), negative), expected) << "pair " << pair;
      EXPECT_EQ(negative, expected_negative) << "pair " << pair;
      EXPECT_EQ(sums.total(pair).quotient(7), plain[pair].quotient(7)) << "pair " << pair;
    }
  }
}

TEST(PairSumsTest, CountTheSumsThatLeaveTheirWindows) {
  pair_sums sums(4, 1);
  sums.add(0, 1.0);
  sums.add(1, 3.5e-40);
  sums.add(2, std::ldexp(1.0, 40));
  EXPECT_TRUE(sums.within_limit());
  // The first sum outside its window takes the one exact_sum allowed, and
  // may add to it again; a second one is one too many.
  sums.add(3, 1e100);
  sums.add(3, 1e-100);
  EXPECT_TRUE(sums.within_limit());
  EXPECT_EQ(sums.total(3).quotient(1), 1e100);
  sums.add(0, 1e-200);
  EXPECT_FALSE(sums.within_limit());
  // Infinities go where exact_sum keeps them.
  pair_sums with_infinity(1, 1);
  with_infinity.add(0, 2.0);
  with_infinity.add(0, INFINITY);
  EXPECT_FALSE(with_infinity.total(0).finite());
}

}  // namespace
}  // namespace tarvona::testing
