// The general-notation formatter as it was before its fast path: integer
// arithmetic for every value, and to_chars outside its range. Kept as the
// reference the current formatter must match byte for byte.
#include "text/general_format_reference.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "text/decimal_powers.h"

namespace tarvona {

namespace {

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

constexpr unsigned long long decimal_scales[] = {1,         10,         100,         1000,        10000,
                                                 100000,    1000000,    10000000,    100000000,   1000000000};

// General notation with 1 to 9 significant digits for magnitudes from 1e-10
// up to 10^digits, computed exactly in integers as printf does it: the
// double is m * 2^-shift, so N = m * 10^k * 2^-shift rounded to nearest
// (ties to even) gives the digits when 10^(digits-1) <= N < 10^digits,
// with k = digits - 1 - X for the decimal exponent X. Score files and every
// matrix file write their values this way. False outside that range.
bool format_general_exactly(double value, int digits, number_text& text) {
  if (digits < 1 || digits > 9 || !std::isfinite(value)) return false;
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-10) || magnitude >= static_cast<double>(decimal_scales[digits])) return false;
  // A normal double in this range: magnitude = m * 2^-shift, with m the 53
  // bits of the mantissa and 23 <= shift <= 86.
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(magnitude);
  const int biased = static_cast<int>(bits >> 52);
  const unsigned __int128 m = (bits & ((1ULL << 52) - 1)) | (1ULL << 52);
  const int shift = 1075 - biased;
  const int binary_exponent = biased - 1022;  // magnitude lies in [2^(binary_exponent-1), 2^binary_exponent)
  // X from the binary exponent is right or one too small; the floor of the
  // scaled value tells which.
  int decimal_exponent = ((binary_exponent - 1) * 1233) >> 12;  // floor(log10(2^(binary_exponent - 1)))
  const unsigned long long low = decimal_scales[digits - 1];
  const unsigned long long high = decimal_scales[digits];
  unsigned long long rounded = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int k = digits - 1 - decimal_exponent;  // 0 to digits + 10, at most 19
    if (k < 0 || k > 19) return false;
    const unsigned __int128 scaled = m * powers_of_ten_64[k];
    const unsigned long long floor_value = static_cast<unsigned long long>(scaled >> shift);
    if (floor_value >= high) {
      ++decimal_exponent;
      continue;
    }
    if (floor_value < low) {
      --decimal_exponent;
      continue;
    }
    const unsigned __int128 remainder = scaled & ((static_cast<unsigned __int128>(1) << shift) - 1);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    rounded = floor_value + ((remainder > half || (remainder == half && (floor_value & 1) != 0)) ? 1 : 0);
    break;
  }
  if (rounded == 0) return false;
  if (rounded == high) {  // rounding carried into a new digit: 9.999996 is 10.0000
    rounded = low;
    ++decimal_exponent;
  }
  char significant[10];
  for (int d = digits - 1; d >= 0; --d) {
    significant[d] = static_cast<char>('0' + rounded % 10);
    rounded /= 10;
  }
  int kept = digits;  // trailing zeros are dropped
  while (kept > 1 && significant[kept - 1] == '0') --kept;

  char* out = text.data;
  if (std::signbit(value)) *out++ = '-';
  if (decimal_exponent >= -4 && decimal_exponent < digits) {
    if (decimal_exponent >= 0) {
      int whole = decimal_exponent + 1;
      for (int d = 0; d < whole; ++d) *out++ = significant[d];
      if (kept > whole) {
        *out++ = '.';
        for (int d = whole; d < kept; ++d) *out++ = significant[d];
      }
    } else {
      *out++ = '0';
      *out++ = '.';
      for (int d = 1; d < -decimal_exponent; ++d) *out++ = '0';
      for (int d = 0; d < kept; ++d) *out++ = significant[d];
    }
  } else {
    *out++ = significant[0];
    if (kept > 1) {
      *out++ = '.';
      for (int d = 1; d < kept; ++d) *out++ = significant[d];
    }
    *out++ = 'e';
    *out++ = decimal_exponent < 0 ? '-' : '+';
    int exponent = decimal_exponent < 0 ? -decimal_exponent : decimal_exponent;
    *out++ = static_cast<char>('0' + exponent / 10);
    *out++ = static_cast<char>('0' + exponent % 10);
  }
  text.size = static_cast<std::size_t>(out - text.data);
  return true;
}

}  // namespace

number_text reference_format_general(double value, int digits) {
  number_text text;
  if (!format_general_exactly(value, digits, text)) text = format_with(value, std::chars_format::general, digits);
  return text;
}

}  // namespace tarvona
