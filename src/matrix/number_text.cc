#include "matrix/number_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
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

namespace {

constexpr unsigned long long decimal_scales[] = {1,         10,         100,         1000,        10000,
                                                 100000,    1000000,    10000000,    100000000,   1000000000};

// Fixed notation with 1 to 9 decimals for values below 2^63 in magnitude,
// computed exactly in integers: the double is m * 2^e, so m * 10^decimals *
// 2^e is the scaled value, rounded to nearest with ties to even as printf
// and to_chars round the exact binary value. Report tables print millions of
// values this way. False when the value is outside that range.
bool format_fixed_exactly(double value, int decimals, number_text& text) {
  if (decimals < 1 || decimals > 9 || !std::isfinite(value)) return false;
  std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  int biased = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t mantissa = bits & ((1ULL << 52) - 1);
  int exponent = biased == 0 ? -1074 : biased - 1075;
  if (biased != 0) mantissa |= 1ULL << 52;
  if (exponent > 10) return false;
  const unsigned long long scale = decimal_scales[decimals];
  unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * scale;
  if (exponent >= 0) {
    scaled <<= exponent;
  } else if (-exponent >= 100) {
    scaled = 0;  // below 2^-17 after scaling: rounds to zero
  } else {
    int shift = -exponent;
    unsigned __int128 remainder = scaled & ((static_cast<unsigned __int128>(1) << shift) - 1);
    unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    scaled >>= shift;
    if (remainder > half || (remainder == half && (scaled & 1) != 0)) ++scaled;
  }
  char* out = text.data;
  if (bits >> 63) *out++ = '-';
  unsigned long long whole;
  unsigned long long fraction;
  if (scaled >> 64 == 0) {
    // The common case divides in 64 bits, several times faster.
    auto narrow = static_cast<unsigned long long>(scaled);
    whole = narrow / scale;
    fraction = narrow % scale;
  } else {
    whole = static_cast<unsigned long long>(scaled / scale);
    fraction = static_cast<unsigned long long>(scaled % scale);
  }
  out = std::to_chars(out, text.data + sizeof text.data, whole).ptr;
  *out++ = '.';
  for (int d = decimals - 1; d >= 0; --d) {
    out[d] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  text.size = static_cast<std::size_t>(out + decimals - text.data);
  return true;
}

}  // namespace

number_text format_fixed(double value, int decimals) {
  // One named result, so that it is built in the caller's object: the
  // text is 400 bytes, and copying it costs more than formatting.
  number_text text;
  if (!format_fixed_exactly(value, decimals, text)) text = format_with(value, std::chars_format::fixed, decimals);
  return text;
}

number_text format_integer(long long value) {
  number_text text;
  auto [end, error] = std::to_chars(text.data, text.data + sizeof text.data, value);
  (void)error;
  text.size = static_cast<std::size_t>(end - text.data);
  return text;
}

namespace {

// Exact powers of ten: every one up to 1e22 is a double without rounding.
constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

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
  // The digits as one integer while they fit (at most 19 of them), and the
  // number of them after the point.
  unsigned long long significand = 0;
  int fraction_digits = 0;
  while (p != end && is_digit(*p)) {
    significand = significand * 10 + static_cast<unsigned>(*p - '0');
    ++p, ++digits;
  }
  if (p != end && *p == '.') {
    ++p;
    while (p != end && is_digit(*p)) {
      significand = significand * 10 + static_cast<unsigned>(*p - '0');
      ++p, ++digits, ++fraction_digits;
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
      p = exponent;
      for (; p != end && is_digit(*p); ++p) {
        if (exponent_value < 100000) {
          exponent_value = exponent_value * 10 + (*p - '0');
        } else {
          exponent_small = false;
        }
      }
      if (exponent_negative) exponent_value = -exponent_value;
    }
  }
  // An integer significand below 2^53 and a power of ten up to 1e22 are both
  // exact doubles, so one multiplication or division rounds correctly and
  // gives the bits from_chars gives; other numbers take the general path.
  int scale = exponent_value - fraction_digits;
  if (digits <= 19 && exponent_small && significand <= (1ULL << 53) && scale >= -22 && scale <= 22) {
    double value = static_cast<double>(significand);
    value = scale < 0 ? value / exact_powers_of_ten[-scale] : value * exact_powers_of_ten[scale];
    return negative ? -value : value;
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

namespace {

// Fixed notation with 1 to 9 decimals straight from a token's decimal digits.
// The token's value d is rounded to `decimals` places; the double x =
// to_number(token) is within 2^-53 |d| of d. When d, scaled to its last
// digit or to one digit past the rounding place, is an integer N of at most
// 15 digits, every rounding tie lies at least 10^-kept from d while x lies
// less than 0.12 * 10^-kept from it, so x rounds as d does. Exact ties are
// left to the double (it decides which way they go), as are longer or
// larger numbers. False when the token must take the double path.
bool fixed_from_digits(std::string_view token, int decimals, number_text& text) {
  if (decimals < 1 || decimals > 9) return false;
  const char* p = token.data();
  const char* end = p + token.size();
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  // The value is 0.digits times 10^point; digits has no leading zeros.
  char digits[16];
  int count = 0;
  int point = 0;
  bool any_digit = false;
  for (; p != end && is_digit(*p); ++p) {
    any_digit = true;
    if (count == 0 && *p == '0') continue;
    if (count == 16) return false;
    digits[count++] = *p;
    ++point;
  }
  if (p != end && *p == '.') {
    for (++p; p != end && is_digit(*p); ++p) {
      any_digit = true;
      if (count == 0 && *p == '0') {
        --point;
        continue;
      }
      if (count == 16) return false;
      digits[count++] = *p;
    }
  }
  if (!any_digit) return false;
  if (p != end && (*p == 'e' || *p == 'E')) {
    const char* exponent = p + 1;
    bool exponent_negative = false;
    if (exponent != end && (*exponent == '+' || *exponent == '-')) exponent_negative = *exponent++ == '-';
    if (exponent != end && is_digit(*exponent)) {
      int value = 0;
      for (int length = 0; exponent != end && is_digit(*exponent); ++exponent, ++length) {
        if (length == 4) return false;
        value = value * 10 + (*exponent - '0');
      }
      point += exponent_negative ? -value : value;
    }
  }
  while (count > 0 && digits[count - 1] == '0') --count;

  char* out = text.data;
  if (negative) *out++ = '-';  // as the double keeps its sign, also at zero
  if (count == 0 || point < -decimals) {
    // Below 10^-(decimals+1): both d and x print as zero.
    *out++ = '0';
    *out++ = '.';
    for (int k = 0; k < decimals; ++k) *out++ = '0';
    text.size = static_cast<std::size_t>(out - text.data);
    return true;
  }
  int kept = std::max(count - point, decimals + 1);
  if (point + kept > 15) return false;

  // The integer digits and the decimals, with room in front for a carry.
  // (point is at most 13 here, so at most 22 digits.)
  int whole_digits = point > 0 ? std::min(point, 13) : 1;
  int length = whole_digits + decimals;
  char rounded[32];
  char* first = rounded + 1;
  for (int k = 0; k < length; ++k) {
    int index = point - whole_digits + k;  // digit of weight 10^(whole_digits - 1 - k)
    first[k] = index >= 0 && index < count ? digits[index] : '0';
  }
  int next = point + decimals;  // the first digit past the rounding place
  if (next < count) {
    // Trailing zeros are gone, so any digit after a 5 makes it more than half.
    if (digits[next] == '5' && next + 1 == count) return false;
    if (digits[next] >= '5') {
      int k = length - 1;
      while (k >= 0 && first[k] == '9') first[k--] = '0';
      if (k >= 0) {
        ++first[k];
      } else {
        *--first = '1';
        ++length;
        ++whole_digits;
      }
    }
  }
  for (int k = 0; k < whole_digits; ++k) *out++ = first[k];
  *out++ = '.';
  for (int k = whole_digits; k < length; ++k) *out++ = first[k];
  text.size = static_cast<std::size_t>(out - text.data);
  return true;
}

}  // namespace

number_text format_fixed_of_token(std::string_view token, int decimals) {
  number_text text;  // one named result, as in format_fixed
  if (!fixed_from_digits(token, decimals, text)) text = format_fixed(to_number(token), decimals);
  return text;
}

}  // namespace tarvona
