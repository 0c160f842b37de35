/*
 * Checks how numbers are read from text and written back. to_number takes the longest leading
 * plain decimal with an optional complete exponent, and anything else reads as 0. to_integer takes
 * leading digits and saturates at both ends. Three formatters give general, fixed and integer
 * text, each read back through view().
 */
#include "matrix/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace tarvona {
namespace {

TEST(NumberTextTest, ToNumberReadsTheLeadingDecimal) {
  struct reading {
    const char* text;
    double value;
  } readings[] = {
      {".5", 0.5},
      {"5.", 5.0},
      {"+2", 2.0},
      {"-2.25", -2.25},
      {"inf", 0.0},
      {"nan", 0.0},
      {"0x10", 0.0},
      {"1e5x", 1e5},
      {"1e", 1.0},
      {"1e+", 1.0},
      {"1.5abc", 1.5},
      {"abc", 0.0},
      {"", 0.0},
      {"-", 0.0},
      {".", 0.0},
      {"1.5E-3", 0.0015},
      {"3.14159265", 3.14159265},
      {"1e-05", 1e-05},
      {"007", 7.0},
  };
  // SCOPED_TRACE puts the input text into any failure report, because every row of the table
  // shares the one EXPECT line below.
  for (const reading& r : readings) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(to_number(r.text), r.value);
  }
  // Overflow gives infinity, not 0. The sign of "-0" is checked with signbit because -0.0 == 0.0
  // and EXPECT_EQ could not tell them apart.
  EXPECT_EQ(to_number("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::signbit(to_number("-0")));
}

// The low end saturates at -2147483647, the mirror of the high end, not at the most negative int.
TEST(NumberTextTest, ToIntegerReadsLeadingDigitsAndSaturates) {
  struct reading {
    const char* text;
    int value;
  } readings[] = {
      {"12", 12},
      {"12abc", 12},
      {"-7", -7},
      {"+3", 3},
      {"x1", 0},
      {"", 0},
      {"3.9", 3},
      {"99999999999", 2147483647},
      {"-99999999999", -2147483647},
  };
  for (const reading& r : readings) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(to_integer(r.text), r.value);
  }
}

TEST(NumberTextTest, GeneralFormatWithSixDigits) {
  struct formatted {
    double value;
    const char* text;
  } cases[] = {
      {0.5, "0.5"},
      {1.0, "1"},
      {123456.0, "123456"},
      {1234567.0, "1.23457e+06"},
      {0.00001, "1e-05"},
      {-1.0 / 3.0, "-0.333333"},
      {0.0001, "0.0001"},
      {999999.5, "1e+06"},
      {3.14159265, "3.14159"},
      {1e-300, "1e-300"},
      {0.0, "0"},
      {-2.0, "-2"},
  };
  // With six significant digits, 999999.5 rounds to 1000000, which needs seven digits, so the
  // exponent form 1e+06 is chosen. Likewise 0.0001 stays fixed while 0.00001 switches to 1e-05.
  for (const formatted& f : cases) {
    SCOPED_TRACE(f.text);
    EXPECT_EQ(std::string(format_general(f.value, 6).view()), f.text);
  }
}

TEST(NumberTextTest, FixedAndIntegerFormats) {
  EXPECT_EQ(std::string(format_fixed(3.14159265, 5).view()), "3.14159");
  EXPECT_EQ(std::string(format_fixed(-0.5, 2).view()), "-0.50");
  EXPECT_EQ(std::string(format_integer(-42).view()), "-42");
}

}  // namespace
}  // namespace tarvona
