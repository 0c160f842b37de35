// to_number reads common data values through a word-at-a-time shortcut. It
// must return, bit for bit, what the digit-by-digit reading below (the
// converter as it was before the shortcut) returns, for every text: every
// shape of number, junk after it, every byte value next to the digits, and
// texts that end their buffer (so that a read past the end shows under
// AddressSanitizer).
#include "text/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tarvona {
namespace {

double digit_by_digit_reading(std::string_view text) {
  static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                      1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  const char* p = text.data();
  const char* end = p + text.size();
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const char* mantissa = p;
  std::size_t digits = 0;
  unsigned long long significand = 0;
  int fraction_digits = 0;
  for (; p != end && is_digit(*p); ++p, ++digits) {
    significand = significand * 10 + static_cast<unsigned>(*p - '0');
  }
  if (p != end && *p == '.') {
    for (++p; p != end && is_digit(*p); ++p, ++digits, ++fraction_digits) {
      significand = significand * 10 + static_cast<unsigned>(*p - '0');
    }
  }
  if (digits == 0) return 0.0;
  int exponent_value = 0;
  bool exponent_small = true;
  if (p != end && (*p == 'e' || *p == 'E')) {
    const char* exponent = p + 1;
    bool exponent_negative = false;
    if (exponent != end && (*exponent == '+' || *exponent == '-')) exponent_negative = *exponent++ == '-';
    if (exponent != end && is_digit(*exponent)) {
      for (p = exponent; p != end && is_digit(*p); ++p) {
        if (exponent_value < 100000) {
          exponent_value = exponent_value * 10 + (*p - '0');
        } else {
          exponent_small = false;
        }
      }
      if (exponent_negative) exponent_value = -exponent_value;
    }
  }
  const int scale = exponent_value - fraction_digits;
  if (digits <= 19 && exponent_small && significand <= (1ULL << 53) && scale >= -22 && scale <= 22) {
    double value = static_cast<double>(significand);
    value = scale < 0 ? value / powers[-scale] : value * powers[scale];
    return negative ? -value : value;
  }
  double value = 0.0;
  auto [stop, error] = std::from_chars(mantissa, p, value, std::chars_format::general);
  if (error != std::errc() || stop != p) value = std::strtod(std::string(mantissa, p).c_str(), nullptr);
  return negative ? -value : value;
}

// Converts the text from a heap block of exactly its size, and compares the
// bits with the reference reading.
void expect_same_bits(const std::string& text) {
  auto block = std::make_unique<char[]>(text.size() + (text.empty() ? 1 : 0));
  std::memcpy(block.get(), text.data(), text.size());
  const std::string_view view(block.get(), text.size());
  const double expected = digit_by_digit_reading(view);
  const double actual = to_number(view);
  ASSERT_EQ(std::bit_cast<std::uint64_t>(actual), std::bit_cast<std::uint64_t>(expected))
      << "\"" << text << "\" read as " << actual << ", expected " << expected;
}

TEST(NumberReadingTest, EdgeTextsReadAsBefore) {
  const char* texts[] = {
      // Nothing to read, or a sign or point with no digit.
      "", ".", "+", "-", "+.", "-.", "--1", "+-1", "-+1", "-.0", "x1", " 1",
      // Junk or an unfinished exponent after the number.
      "1.5x", "1.5e", "1e+", "1e-", "1e", "1e5x", "1.2.3", "1..2", "1.5.", "12-3", "1.5-", "1 2", "1\t",
      "0x10", "inf", "nan",
      // Plain decimals at and past the limits of the shortcut (7 digits on each side).
      ".5", "5.", "-5.", "-.5", "0", "-0", "+0", "-0.0", "00012.000", "-1.08411", "0.284517", "-0.0860483",
      "1.12933", "1234567.1234567", "-1234567.1234567", "+1234567.", "+.1234567", "12345678.5", "1.12345678",
      "1234567.12345678", "1234567", "-1234567", "12345678", "-12345678", "0000000000000000001.5",
      // Exponents, long significands, overflow and underflow.
      "1.e5", "1E-05", "1e-05", "-0.0e5", "9007199254740992", "9007199254740993", "900719925474099.3",
      "9.007199254740993", "12345678901234567890", "0.00000000000000000000001", "1e400", "-1e400", "1e-400",
      "1e99999999",
  };
  for (const char* text : texts) ASSERT_NO_FATAL_FAILURE(expect_same_bits(text));
  expect_same_bits(std::string("1.5\0" "7", 5));
  expect_same_bits(std::string("\0" "12", 3));
  expect_same_bits(std::string("12\0", 3));
}

// Every byte value in every place of texts of each length the shortcut
// takes: the digit test must draw the line exactly at '0' and '9'
// ('/' and ':' are their neighbours), and a point, sign or stray byte
// anywhere must send the text down the reading it would have had.
TEST(NumberReadingTest, EveryByteInEveryPlace) {
  const std::vector<std::string> templates = {
      "7",        "-7",         "1.5",        "-0.25",           "123456",          "1.12933",
      "0.284517", "-1.08411",   "-0.0860483", "1234567.7654321", "-123456.7654321", "12345.6789012345"};
  for (const std::string& base : templates) {
    for (std::size_t place = 0; place < base.size(); ++place) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string text = base;
        text[place] = static_cast<char>(byte);
        ASSERT_NO_FATAL_FAILURE(expect_same_bits(text));
      }
    }
    for (int byte = 0; byte < 256; ++byte) {
      ASSERT_NO_FATAL_FAILURE(expect_same_bits(base + static_cast<char>(byte)));
    }
  }
}

// Random texts of every shape: 0 to 20 digits on each side of an optional
// point, leading zeros, signs, exponents, 16 and more digits near 2^53, and
// junk after the number.
TEST(NumberReadingTest, RandomTextsReadAsBefore) {
  std::mt19937_64 generator(2024);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(generator); };
  auto digit_run = [&](int length) {
    std::string run;
    const bool zeros_first = pick(0, 4) == 0;
    for (int d = 0; d < length; ++d) {
      run += static_cast<char>('0' + (zeros_first && d < length / 2 ? 0 : pick(0, 9)));
    }
    return run;
  };
  const char* junk[] = {"x", ".", "e", "E+", "e-", "-", "+", " ", ".5", "e5.", "/", ":", "\x80", "\xff"};
  for (int n = 0; n < 400000; ++n) {
    std::string text;
    switch (pick(0, 5)) {
      case 0: text = "-"; break;
      case 1: text = "+"; break;
      case 2: text = pick(0, 9) == 0 ? "--" : ""; break;
      default: break;
    }
    if (pick(0, 9) == 0) {
      // Sixteen or seventeen digits around 2^53 = 9007199254740992, point anywhere.
      std::string run = std::to_string(9007199254740992ULL + static_cast<unsigned long long>(pick(-50, 50)));
      if (pick(0, 1)) run += static_cast<char>('0' + pick(0, 9));
      if (pick(0, 1)) run.insert(static_cast<std::size_t>(pick(0, static_cast<int>(run.size()))), ".");
      text += run;
    } else {
      const int short_side = pick(0, 3) == 0;
      const int whole = pick(0, short_side ? 20 : 8);
      const int fraction = pick(0, short_side ? 8 : 20);
      text += digit_run(whole);
      if (pick(0, 5) != 0) text += '.';
      text += digit_run(fraction);
    }
    if (pick(0, 5) == 0) {
      text += pick(0, 1) ? 'e' : 'E';
      if (pick(0, 1)) text += pick(0, 1) ? '-' : '+';
      text += digit_run(pick(0, 3));
    }
    if (pick(0, 7) == 0) text += junk[pick(0, static_cast<int>(std::size(junk)) - 1)];
    ASSERT_NO_FATAL_FAILURE(expect_same_bits(text));
  }
}

}  // namespace
}  // namespace tarvona
