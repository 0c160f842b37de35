#include "matrix/number_text.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tarvona {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

number_text format_with(double value, std::chars_format format, int precision) {
  number_text text;
  if (precision < 0) precision = 6;
  auto [end, error] = std::to_chars(text.data, text.data + sizeof text.data, value, format, precision);
  if (error == std::errc()) {
    text.size = static_cast<std::size_t>(end - text.data);
  } else {
    // Only absurd precisions do not fit; snprintf cuts rather than overruns.
    int written = std::snprintf(text.data, sizeof text.data,
                                format == std::chars_format::fixed ? "%.*f" : "%.*g", precision, value);
    text.size = written < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(written), sizeof text.data - 1);
  }
  return text;
}

}  // namespace

number_text format_general(double value, int digits) {
  return format_with(value, std::chars_format::general, digits);
}

number_text format_fixed(double value, int decimals) {
  return format_with(value, std::chars_format::fixed, decimals);
}

number_text format_integer(long long value) {
  number_text text;
  auto [end, error] = std::to_chars(text.data, text.data + sizeof text.data, value);
  (void)error;
  text.size = static_cast<std::size_t>(end - text.data);
  return text;
}

double to_number(std::string_view text) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  const char* p = begin;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  const char* mantissa = p;
  std::size_t digits = 0;
  while (p != end && is_digit(*p)) ++p, ++digits;
  if (p != end && *p == '.') {
    ++p;
    while (p != end && is_digit(*p)) ++p, ++digits;
  }
  if (digits == 0) return 0.0;
  if (p != end && (*p == 'e' || *p == 'E')) {
    const char* exponent = p + 1;
    if (exponent != end && (*exponent == '+' || *exponent == '-')) ++exponent;
    if (exponent != end && is_digit(*exponent)) {
      p = exponent;
      while (p != end && is_digit(*p)) ++p;
    }
  }
  double value = 0.0;
  auto [stop, error] = std::from_chars(mantissa, p, value, std::chars_format::general);
  if (error != std::errc() || stop != p) {
    // Out of range: strtod's answer (infinity, or zero/denormal on underflow).
    std::string copy(mantissa, p);
    value = std::strtod(copy.c_str(), nullptr);
  }
  return negative ? -value : value;
}

int to_integer(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  long long value = 0;
  for (; p != end && is_digit(*p); ++p) {
    value = value * 10 + (*p - '0');
    if (value > INT_MAX) value = INT_MAX;
  }
  return static_cast<int>(negative ? -value : value);
}

}  // namespace tarvona
