/*
 * Checks that nice_ticks picks round steps whose ticks enclose the asked range and widens an empty
 * range, that whole_number_ticks uses integer steps, and that tick_label prints a value at a given
 * number of decimals without a sign on zero.
 */
#include "figure/ticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tarvona::figure {
namespace {

struct tick_case {
  double low;
  double high;
  int wanted;
  std::vector<std::string> labels;
};

TEST(TicksTest, NiceStepsCoverTheRange) {
  // For example, 0 to 7.3 with 6 wanted gives a step of 2, so the ticks run 0 to 8 and the last
  // passes 7.3.
  const tick_case cases[] = {
      {0.0, 7.3, 6, {"0", "2", "4", "6", "8"}},
      {-0.62, 0.91, 6, {"-1.0", "-0.5", "0.0", "0.5", "1.0"}},
      {0.0, 1.0, 6, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
      {-1.0, 1.0, 5, {"-1.0", "-0.5", "0.0", "0.5", "1.0"}},
      {0.0, 100.0, 6, {"0", "20", "40", "60", "80", "100"}},
      {12.0, 13.0, 3, {"12.0", "12.5", "13.0"}},
      {0.0012, 0.0047, 5, {"0.001", "0.002", "0.003", "0.004", "0.005"}},
      {-3.21, -0.4, 3, {"-4", "-2", "0"}},
      {-3.21, -0.4, 4, {"-4", "-3", "-2", "-1", "0"}},
      {0.0, 250000.0, 6, {"0", "50000", "100000", "150000", "200000", "250000"}},
      // An empty range is widened around its value.
      {2.0, 2.0, 3, {"1.8", "2.0", "2.2"}},
      {0.0, 0.0, 3, {"-1", "0", "1"}},
  };
  for (const tick_case& c : cases) {
    const tick_set ticks = nice_ticks(c.low, c.high, c.wanted);
    EXPECT_EQ(ticks.labels, c.labels) << c.low << " to " << c.high;
    // Every tick set must reach at or past both ends of the range.
    EXPECT_LE(ticks.first(), c.low);
    EXPECT_GE(ticks.last(), c.high);
  }
}

TEST(TicksTest, WholeNumberStepsForCounts) {
  EXPECT_EQ(whole_number_ticks(1, 3, 6).labels, (std::vector<std::string>{"1", "2", "3"}));
  // With a step of 2 the ticks start at the multiple 0 below the low end of 1.
  EXPECT_EQ(whole_number_ticks(1, 12, 6).labels,
            (std::vector<std::string>{"0", "2", "4", "6", "8", "10", "12"}));
  EXPECT_EQ(whole_number_ticks(1, 50, 6).labels,
            (std::vector<std::string>{"0", "10", "20", "30", "40", "50"}));
}

TEST(TicksTest, ValuesAreExactMultiplesAndZeroHasNoSign) {
  const tick_set ticks = nice_ticks(-0.3, 0.3, 7);
  ASSERT_EQ(ticks.labels, (std::vector<std::string>{"-0.3", "-0.2", "-0.1", "0.0", "0.1", "0.2", "0.3"}));
  // The middle tick must be an exact 0.0, not a tiny residue or a negative zero.
  EXPECT_EQ(ticks.values[3], 0.0);
  EXPECT_FALSE(std::signbit(ticks.values[3]));
  // Rounding -0.0001 to two decimals gives zero, which prints as "0.00", not "-0.00".
  EXPECT_EQ(tick_label(-0.0001, 2), "0.00");
  EXPECT_EQ(tick_label(-0.006, 2), "-0.01");
}

}  // namespace
}  // namespace tarvona::figure
