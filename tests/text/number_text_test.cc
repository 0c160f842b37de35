#include "text/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/general_format_reference.h"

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
  for (const reading& r : readings) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(to_number(r.text), r.value);
  }
  EXPECT_EQ(to_number("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::signbit(to_number("-0")));
}

// Short decimals take a shortcut past the general conversion; it must give
// strtod's bits for every token, on both sides of its limits (19 digits,
// 2^53, powers of ten beyond 1e22).
TEST(NumberTextTest, ToNumberGivesTheBitsOfStrtod) {
  std::mt19937_64 generator(42);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(generator); };
  const std::vector<std::string> fixed = {"9007199254740992", "9007199254740993", "9007199254740993e-3",
                                          "1e22",  "1e23", "123456789e-22", "1e-23", "0.000000000000000000000001",
                                          "4.35", "0.1", "1234567890123456789", "12345678901234567890", "-0.0e5"};
  std::vector<std::string> tokens(fixed);
  for (int n = 0; n < 200000; ++n) {
    std::string token;
    if (pick(0, 3) == 0) token += pick(0, 1) ? '-' : '+';
    int digits = pick(1, 21);
    int point = pick(-1, digits);
    for (int d = 0; d < digits; ++d) {
      if (d == point) token += '.';
      token += static_cast<char>('0' + pick(0, 9));
    }
    if (pick(0, 2) == 0) token += (pick(0, 1) ? "e" : "E") + std::to_string(pick(-40, 40));
    tokens.push_back(token);
  }
  for (const std::string& token : tokens) {
    double expected = std::strtod(token.c_str(), nullptr);
    double actual = to_number(token);
    ASSERT_EQ(std::memcmp(&expected, &actual, sizeof expected), 0) << token;
  }
}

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

namespace tarvona {
namespace {

// Fixed notation with few decimals is computed in integers; it must give
// printf's text for every double, ties (values m / 2^k) and the ends of the
// range (2^63, subnormals, negative zero) included.
TEST(NumberTextTest, FixedFormatGivesTheTextOfPrintf) {
  std::mt19937_64 generator(7);
  std::vector<double> values = {0.0,     -0.0,    0.5,     1.5,      2.5,     -2.5,      0.015625, 0.000005,
                                1e-320,  -1e-320, 9.22e18, -9.23e18, 1e300,   12345.678, 0.999995, -0.0000049};
  for (int n = 0; n < 100000; ++n) {
    switch (n % 4) {
      case 0:  // any bits with a moderate exponent
        values.push_back(std::ldexp(std::uniform_real_distribution<double>(-1.0, 1.0)(generator),
                                    std::uniform_int_distribution<int>(-60, 66)(generator)));
        break;
      case 1:  // dyadic fractions, which hold exact ties
        values.push_back(std::ldexp(static_cast<double>(std::uniform_int_distribution<int>(-99999, 99999)(generator)),
                                    -std::uniform_int_distribution<int>(0, 40)(generator)));
        break;
      case 2:  // six-digit decimals as matrix files hold them
        values.push_back(std::uniform_int_distribution<int>(-999999, 999999)(generator) *
                         std::pow(10.0, std::uniform_int_distribution<int>(-10, 3)(generator)));
        break;
      default:  // random bit patterns
        values.push_back(std::bit_cast<double>(generator()));
        break;
    }
  }
  char expected[512];
  for (double value : values) {
    for (int decimals = 0; decimals <= 10; ++decimals) {
      std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
      ASSERT_EQ(format_fixed(value, decimals).view(), std::string_view(expected)) << decimals;
    }
  }
}

}  // namespace
}  // namespace tarvona

namespace tarvona {
namespace {

// The report reprints raw tokens in fixed notation from their digits; the
// text must be that of converting the token and formatting the double, for
// ties, near ties, carries, exponents, signs, zeros, long and huge numbers.
TEST(NumberTextTest, FixedOfTokenGivesTheTextOfTheConvertedValue) {
  std::mt19937_64 generator(11);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(generator); };
  auto digit_run = [&](int length) {
    std::string run;
    for (int d = 0; d < length; ++d) run += static_cast<char>('0' + pick(0, 9));
    return run;
  };
  std::vector<std::string> tokens = {
      "0",          "-0",           "+0",           "-0.000001",   "0.000005",   "-0.0000049",    "0.015625",
      "0.0156250",  "2.5e-6",       "-.5",          ".5",          "5.",         ".",             "-",
      "",           "inf",          "nan",          "0x1p3",       "1e",         "1e+",           "1e-",
      "1.5abc",     "1e400",        "-1e400",       "1e-400",      "-1e-400",    "9.999995",      "9.9999950001",
      "99999.999996", "-99999.999995", "999999999.999996", "123456789.123456", "1234567890.5", "0.123455",
      "0.1234549999999999", "0.1234550000000001", "0.12345500000000000001", "1.23457e+06", "-1.23457e-05",
      "1e-05",      "1E5",          "00012.000",    "-000.0000",   "3.14159265", "1e99999",      "1e-99999",
      "0.000000000000000000001234", "12345678901234567890", "0.99999999999999999999"};
  for (int n = 0; n < 200000; ++n) {
    std::string token;
    switch (pick(0, 2)) {
      case 0: {  // any decimal, with a point anywhere and an exponent now and then
        std::string run = digit_run(pick(1, 20));
        int point = pick(-1, static_cast<int>(run.size()));
        if (point >= 0) run.insert(static_cast<std::size_t>(point), ".");
        token = run;
        if (pick(0, 3) == 0) token += (pick(0, 1) ? "e" : "E") + std::to_string(pick(-14, 14));
        break;
      }
      case 1: {  // a tie or a near tie at the rounding place of 1 to 9 decimals
        token = digit_run(pick(1, 9)) + "." + digit_run(pick(0, 9)) + "5";
        if (pick(0, 1)) token += std::string(static_cast<std::size_t>(pick(1, 12)), pick(0, 1) ? '0' : '9');
        if (pick(0, 2) == 0) token += static_cast<char>('0' + pick(1, 9));
        break;
      }
      default: {  // binary fractions, which hold exact ties, written out in full
        char text[80];
        std::snprintf(text, sizeof text, "%.*f", pick(1, 20),
                      std::ldexp(static_cast<double>(pick(0, 999999)), -pick(0, 20)));
        token = text;
        break;
      }
    }
    if (pick(0, 3) == 0) token.insert(0, 1, pick(0, 1) ? '-' : '+');
    if (pick(0, 9) == 0) token += pick(0, 1) ? "x" : "e+";
    tokens.push_back(token);
  }
  for (const std::string& token : tokens) {
    for (int decimals = 0; decimals <= 10; ++decimals) {
      ASSERT_EQ(format_fixed_of_token(token, decimals).view(), format_fixed(to_number(token), decimals).view())
          << token << " with " << decimals << " decimals";
    }
  }
}

}  // namespace
}  // namespace tarvona

namespace tarvona {
namespace {

// General notation with few digits is computed in integers; it must give
// printf's text for every double: ties (binary fractions), values that round
// up into a new digit (999999.5, 9.9999995), both notations and the ends of
// the range.
TEST(NumberTextTest, GeneralFormatGivesTheTextOfPrintf) {
  std::mt19937_64 generator(5);
  std::vector<double> values = {1e-10,   -1e-10,    9.99999e-11, 1e-5,      0.0001,    0.00009999995, 999999.5,
                                999999.4, 9.9999995, 0.5,         0.015625,  1.0,       123456.5,      1234567.0,
                                0.0,      -0.0,      1e300,       -1e-300,   5e-324,    0.000123456789};
  for (int n = 0; n < 200000; ++n) {
    switch (n % 4) {
      case 0:  // any bits with a moderate exponent
        values.push_back(std::ldexp(std::uniform_real_distribution<double>(-1.0, 1.0)(generator),
                                    std::uniform_int_distribution<int>(-40, 40)(generator)));
        break;
      case 1:  // binary fractions, which hold exact ties
        values.push_back(std::ldexp(static_cast<double>(std::uniform_int_distribution<int>(-9999999, 9999999)(generator)),
                                    -std::uniform_int_distribution<int>(0, 30)(generator)));
        break;
      case 2:  // decimals with one digit more than printed, ending in 5
        values.push_back((std::uniform_int_distribution<int>(-9999999, 9999999)(generator) * 10 + 5) *
                         std::pow(10.0, std::uniform_int_distribution<int>(-16, 0)(generator)));
        break;
      default:  // scores and loadings as the program writes them
        values.push_back(std::normal_distribution<double>(0.0, 3.0)(generator));
        break;
    }
  }
  char expected[512];
  for (double value : values) {
    for (int digits = 0; digits <= 10; ++digits) {
      std::snprintf(expected, sizeof expected, "%.*g", digits, value);
      ASSERT_EQ(format_general(value, digits).view(), std::string_view(expected)) << value << " " << digits;
    }
  }
}

// The fast general format rounds a double product and settles values near a
// tie in integers; it must give the reference formatter's bytes for every
// double. The doubles nearest to the ties of each digit count, and a few
// units in the last place on either side, are where the product's error
// could show; powers of ten and their neighbours where the exponent could.
TEST(NumberTextTest, GeneralFormatMatchesTheReferenceFormatter) {
  std::mt19937_64 generator(33);
  auto pick = [&](long long low, long long high) {
    return std::uniform_int_distribution<long long>(low, high)(generator);
  };
  std::vector<double> values = {1e-10, 0x1.b7cdfd9d7bdbap-34, 9.99999949999e-11, 9.9999995e-5, 0.00099999995,
                                0.5,   999999.5,              999999.4999999999, 99999.95,      9.5,
                                0.0,   -0.0,                  5e-324,            1e300,         1e9,
                                -1e9,  999999999.5,           123456.5,          0.1,           0.3};
  for (int exponent = -12; exponent <= 10; ++exponent) {
    double power = std::pow(10.0, exponent);
    for (int step = -3; step <= 3; ++step) {
      values.push_back(power);
      values.push_back(-power);
      power = std::nextafter(power, step < 0 ? 0.0 : 1e300);
    }
  }
  for (int n = 0; n < 300000; ++n) {
    switch (n % 3) {
      case 0: {  // any bits with an exponent around the range
        const std::uint64_t bits = (static_cast<std::uint64_t>(pick(0, (1LL << 52) - 1))) |
                                   static_cast<std::uint64_t>(pick(1023 - 40, 1023 + 33)) << 52 |
                                   static_cast<std::uint64_t>(pick(0, 1)) << 63;
        values.push_back(std::bit_cast<double>(bits));
        break;
      }
      case 1: {  // a tie of `digits` significant digits, and its neighbours
        const int digits = static_cast<int>(pick(1, 9));
        const long long significand = pick(1, static_cast<long long>(std::pow(10.0, digits)) - 1) * 10 + 5;
        double value = static_cast<double>(significand) / std::pow(10.0, static_cast<double>(pick(0, 20)));
        value = std::nextafter(value, 0.0);
        value = std::nextafter(value, 0.0);
        for (int step = 0; step < 5; ++step, value = std::nextafter(value, 1e300)) values.push_back(value);
        break;
      }
      default:  // scores as the program writes them
        values.push_back(std::normal_distribution<double>(0.0, 1.5)(generator));
        break;
    }
  }
  for (double value : values) {
    for (int digits = 0; digits <= 10; ++digits) {
      ASSERT_EQ(format_general(value, digits).view(), reference_format_general(value, digits).view())
          << std::hexfloat << value << " " << digits;
    }
  }
}


}  // namespace
}  // namespace tarvona
