#include "text/number_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "text/decimal_powers.h"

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

constexpr unsigned long long decimal_scales[] = {1,         10,         100,         1000,        10000,
                                                 100000,    1000000,    10000000,    100000000,   1000000000};

// The smallest double at least 10^t, for t = -10 to 9 (index t + 10): a
// magnitude is at least 10^t exactly when it is at least this double.
constexpr double power_of_ten_ceilings[] = {
    0x1.b7cdfd9d7bdbbp-34, 0x1.12e0be826d695p-30, 0x1.5798ee2308c3ap-27, 0x1.ad7f29abcaf49p-24,
    0x1.0c6f7a0b5ed8ep-20, 0x1.4f8b588e368f1p-17, 0x1.a36e2eb1c432dp-14, 0x1.0624dd2f1a9fcp-10,
    0x1.47ae147ae147bp-7,  0x1.999999999999ap-4,  1e0,                   1e1,
    1e2,                   1e3,                   1e4,                   1e5,
    1e6,                   1e7,                   1e8,                   1e9};

// The powers of ten up to 1e19, all exact doubles.
constexpr double exact_scales[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
                                   1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};

// The two digits of 0 to 99, one after another.
constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The eight decimal digits of n < 10^8 as the bytes of a word (0 to 9 each),
// the most significant digit in the lowest byte: split into halves of four
// digits, then pairs, then digits, every lane at once.
std::uint64_t eight_digits(std::uint64_t n) {
  const std::uint64_t halves = n / 10000 | (n % 10000) << 32;
  const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007FULL;  // each half / 100
  const std::uint64_t pairs = (halves << 16) - hundreds * ((100 << 16) - 1);
  const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000FULL;  // each pair / 10
  return (pairs << 8) - tens * ((10 << 8) - 1);
}

constexpr std::uint64_t every_byte(unsigned char value) { return 0x0101010101010101ULL * value; }

// The word's bytes at p, the lowest first.
void store_word(char* p, std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &word, sizeof word);
  } else {
    for (std::size_t i = 0; i < sizeof word; ++i) p[i] = static_cast<char>(word >> (8 * i));
  }
}

// magnitude * 10^k rounded to the nearest integer, ties to even, from the
// exact binary value: magnitude = m * 2^-shift, so the product is
// m * 10^k * 2^-shift, at most 117 bits before the shift.
unsigned long long rounded_exactly(double magnitude, int k) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(magnitude);
  const int biased = static_cast<int>(bits >> 52);
  const unsigned __int128 m = (bits & ((1ULL << 52) - 1)) | (1ULL << 52);
  const int shift = 1075 - biased;  // 23 to 86 for the magnitudes formatted here
  const unsigned __int128 scaled = m * powers_of_ten_64[k];
  const unsigned long long floor_value = static_cast<unsigned long long>(scaled >> shift);
  const unsigned __int128 remainder = scaled & ((static_cast<unsigned __int128>(1) << shift) - 1);
  const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
  return floor_value + ((remainder > half || (remainder == half && (floor_value & 1) != 0)) ? 1 : 0);
}

// General notation with 1 to 8 significant digits for magnitudes from 1e-10
// up to 10^digits, as printf rounds the exact binary value. The decimal
// exponent X comes from comparisons with the powers of ten; the digits are
// N = magnitude * 10^k rounded to nearest (ties to even), k = digits - 1 - X.
// The product is taken in doubles (10^k is exact, N < 2^30): rounding is
// monotone and every half-integer below 2^30 is a double, so the rounded
// product lies on the same side of each half as the exact one, or on it.
// Only a product that lands on a half is rounded again from the exact
// value, in integers. Score files and every matrix file write their values
// this way. False outside that range.
bool format_general_exactly(double value, int digits, number_text& text) {
  if (digits < 1 || digits > 8) return false;
  const double magnitude = std::fabs(value);
  // Also false for infinities and not-a-numbers.
  if (!(magnitude >= 1e-10 && magnitude < exact_scales[digits])) return false;
  // A normal double in [2^(e-1), 2^e), e = binary_exponent: X is
  // floor(log10(2^(e-1))) or one more.
  const int binary_exponent = static_cast<int>(std::bit_cast<std::uint64_t>(magnitude) >> 52) - 1022;
  int decimal_exponent = ((binary_exponent - 1) * 1233) >> 12;
  decimal_exponent += magnitude >= power_of_ten_ceilings[decimal_exponent + 11] ? 1 : 0;
  const int k = digits - 1 - decimal_exponent;  // 0 to 18
  const double scaled = magnitude * exact_scales[k];
  // Positive and below 2^31: truncation is the floor, and the fraction exact.
  const long long whole = static_cast<long long>(scaled);
  const double fraction = scaled - static_cast<double>(whole);
  unsigned long long rounded;
  if (fraction != 0.5) {
    rounded = static_cast<unsigned long long>(whole) + (fraction > 0.5 ? 1 : 0);
  } else {
    rounded = rounded_exactly(magnitude, k);
  }
  const unsigned long long high = decimal_scales[digits];
  if (rounded == high) {  // rounding carried into a new digit: 9.999996 is 10.0000
    rounded = decimal_scales[digits - 1];
    ++decimal_exponent;
  }
  // The digits as bytes of one word, the first digit lowest (in memory
  // order), padded with zeros to eight; the trailing zeros are dropped.
  // Writing whole words where the text has room to spare, and moving the
  // pointer by what is kept, spares loops and calls.
  const std::uint64_t digit_word = eight_digits(rounded * decimal_scales[8 - digits]);
  const int kept = 8 - std::countl_zero(digit_word) / 8;
  const std::uint64_t characters = digit_word + every_byte('0');

  char* out = text.data;
  *out = '-';
  out += std::signbit(value) ? 1 : 0;
  if (decimal_exponent >= -4 && decimal_exponent < digits) {
    if (decimal_exponent >= 0) {
      // The whole digits, then the point and the rest when any are kept.
      const int whole_digits = decimal_exponent + 1;
      store_word(out, characters);
      out[whole_digits] = '.';
      store_word(out + whole_digits + 1, whole_digits == 8 ? 0 : characters >> (8 * whole_digits));
      out += kept > whole_digits ? kept + 1 : whole_digits;
    } else {
      // 0.0001 to 0.9: "0." and -X - 1 zeros, then the digits.
      std::memcpy(out, "0.0000", 6);
      out += 1 - decimal_exponent;
      store_word(out, characters);
      out += kept;
    }
  } else {
    // X is -10 to -5, or digits after a carry.
    out[0] = static_cast<char>(characters & 0xFF);
    out[1] = '.';
    store_word(out + 2, characters >> 8);
    out += kept > 1 ? kept + 1 : 1;
    *out++ = 'e';
    *out++ = decimal_exponent < 0 ? '-' : '+';
    std::memcpy(out, digit_pairs + 2 * (decimal_exponent < 0 ? -decimal_exponent : decimal_exponent), 2);
    out += 2;
  }
  text.size = static_cast<std::size_t>(out - text.data);
  return true;
}

}  // namespace

number_text format_general(double value, int digits) {
  number_text text;  // one named result, built in the caller's object
  if (!format_general_exactly(value, digits, text)) text = format_with(value, std::chars_format::general, digits);
  return text;
}

namespace {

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

// The bytes at p as an integer with the byte at p lowest.
template <typename word_type>
word_type load_little_endian(const char* p) {
  word_type word = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&word, p, sizeof word);
  } else {
    for (std::size_t i = 0; i < sizeof word; ++i) {
      word |= static_cast<word_type>(static_cast<unsigned char>(p[i])) << (8 * i);
    }
  }
  return word;
}

// The `size` (1 to 7) bytes at p as a little-endian number, zeros above.
std::uint64_t load_short(const char* p, std::size_t size) {
  if (size >= 4) {
    // Two 4-byte pieces that overlap in the middle, where they agree.
    const std::uint64_t head = load_little_endian<std::uint32_t>(p);
    const std::uint64_t tail = load_little_endian<std::uint32_t>(p + size - 4);
    return head | tail << (8 * (size - 4));
  }
  const auto byte_at = [&](std::size_t i) {
    return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  };
  return byte_at(0) | byte_at(size / 2) | byte_at(size - 1);
}

// The top bit of every byte of the word that is not a digit.
std::uint64_t non_digit_bytes(std::uint64_t word) {
  // With the top bit of every byte set, no subtraction borrows from the next
  // byte, and a byte keeps its top bit where its low 7 bits are at least the
  // one subtracted.
  const std::uint64_t top_bits = every_byte(0x80);
  const std::uint64_t from_zero = (word | top_bits) - every_byte('0');
  const std::uint64_t past_nine = (word | top_bits) - every_byte('9' + 1);
  return (word | ~from_zero | past_nine) & top_bits;
}

// The value of eight digit values (0 to 9) in the bytes, the lowest byte the
// most significant: pairs, then groups of four, then all eight.
std::uint64_t eight_digits_value(std::uint64_t values) {
  values = values * 10 + (values >> 8);  // bytes 0, 2, 4, 6 hold two-digit pairs
  const std::uint64_t pairs = 0x000000FF000000FFULL;
  const std::uint64_t fours = (values & pairs) * (100 + (1000000ULL << 32)) +  // pairs 0 and 2
                              ((values >> 16) & pairs) * (1 + (10000ULL << 32));  // pairs 1 and 3
  return fours >> 32;
}

// The powers of ten the plain decimals below are divided by, for positive
// and for negative numbers.
constexpr double signed_powers_of_ten[2][8] = {{1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7},
                                               {-1e0, -1e1, -1e2, -1e3, -1e4, -1e5, -1e6, -1e7}};

// The number in `text` when it is a plain decimal: an optional sign, at most
// 7 digits, an optional point and at most 7 more digits, at least one digit,
// and nothing else. That is the shape of nearly every data value, read here
// from two 8-byte words (the front and the back of the text) with no loop
// and no branch on the digits. The value is the one the digit-by-digit path
// computes from the same significand (below 10^14) and point position, so
// the bits agree. False for any other text.
bool read_plain_decimal(std::string_view text, double& value) {
  const std::size_t size = text.size();
  if (size - 1 > 15) return false;  // empty or longer than 16 bytes
  const char* begin = text.data();
  std::uint64_t head;  // the first 8 bytes, zeros past the end
  std::uint64_t tail;  // the last 8 bytes, zeros before the start
  if (size >= 8) {
    head = load_little_endian<std::uint64_t>(begin);
    tail = load_little_endian<std::uint64_t>(begin + size - 8);
  } else {
    head = load_short(begin, size);
    tail = head << (8 * (8 - size));
  }
  const unsigned first = static_cast<unsigned>(head & 0xFF);
  const int sign = first == '+' || first == '-';
  // The digits at the back: those after the last byte that is not a digit.
  const std::uint64_t tail_stops = non_digit_bytes(tail);
  if (tail_stops == 0) return false;  // 8 or more digits at the back
  const int last_stop = (63 - std::countl_zero(tail_stops)) >> 3;
  const int back_digits = 7 - last_stop;
  const std::uint64_t back_mask = ~0ULL << (8 * last_stop) << 8;
  const std::uint64_t back_value = eight_digits_value((tail & back_mask) - (every_byte('0') & back_mask));
  // Where the stop lies in the text; -1 is just before it (a text shorter
  // than 8 bytes that is all digits).
  const int stop_index = static_cast<int>(size) - 8 + last_stop;
  std::uint64_t significand;
  int fraction_digits;
  if (stop_index == sign - 1) {
    // Only a sign, or nothing, before the digits: an integer.
    if (back_digits == 0) return false;  // "-" reads as 0.0, unsigned
    significand = back_value;
    fraction_digits = 0;
  } else if (((tail >> (8 * last_stop)) & 0xFF) == '.') {
    // Digits, the point, digits: the digits before the point come from the front.
    const int whole_count = stop_index - sign;
    if (whole_count > 7) return false;
    const std::uint64_t whole = head >> (8 * sign);
    if (std::countr_zero(non_digit_bytes(whole)) >> 3 != whole_count) return false;
    if (whole_count + back_digits == 0) return false;  // "." and "-." read as 0.0, unsigned
    // Subtracting '0' borrows only out of bytes past the digits, which the
    // shifts drop; the bytes shifted in are leading zeros.
    const std::uint64_t whole_value =
        eight_digits_value((whole - every_byte('0')) << (8 * (7 - whole_count)) << 8);
    significand = whole_value * powers_of_ten_64[back_digits] + back_value;
    fraction_digits = back_digits;
  } else {
    return false;
  }
  // The sign goes with the divisor: rounding is symmetric, so x / -p is
  // -(x / p) bit for bit (-0.0 for x = 0), with no branch on the sign, which
  // varies unpredictably, and no step after the division. Dividing by 1e0
  // leaves an integer as it is, as multiplying by it does.
  value = static_cast<double>(significand) / signed_powers_of_ten[first == '-'][fraction_digits];
  return true;
}

// Any text, digit by digit. Kept out of line so that the plain decimals
// path stays small and needs no saved registers.
[[gnu::noinline]] double read_any_number(std::string_view text) {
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

}  // namespace

double to_number(std::string_view text) {
  if (double plain; read_plain_decimal(text, plain)) return plain;
  return read_any_number(text);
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
