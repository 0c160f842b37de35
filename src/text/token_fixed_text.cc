// format_fixed_of_token: a token reprinted in fixed notation without
// converting it to a double and back, where the token's digits give the
// same text for certain. The report reprints every value of the raw data
// file this way.
//
// Why the digits suffice: the token's value d is rounded to `decimals`
// places, and the double x = to_number(token) lies within 2^-53 |d| of d.
// Write d as N * 10^-kept, with kept the number of its decimals but at least
// decimals + 1. Every rounding tie is a multiple of 10^-kept too, so a d
// that is no tie lies at least 10^-kept from each; when N < 10^15, x lies
// less than 2^-53 * 10^15 * 10^-kept (about 0.11 * 10^-kept) from d, on the
// same side of every tie, and rounds as d does. Exact ties are left to the
// double, which decides them, as are longer or larger numbers.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>

#include "text/decimal_powers.h"
#include "text/number_text.h"

#if defined(__AVX512BW__) && defined(__AVX512VL__) && defined(__AVX512VBMI2__)
#include <immintrin.h>
#define TARVONA_TOKEN_DIGITS_AVX512 1
#endif

namespace tarvona {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A token that is only a sign, digits and at most one point, with at most
// 16 digits: its digits as the integer n, and how many follow the point.
struct short_decimal {
  unsigned long long n = 0;
  int fraction = 0;
  bool negative = false;
};

int side_of_tie(std::string_view token, const short_decimal& decimal);

#ifdef TARVONA_TOKEN_DIGITS_AVX512

// The token's bytes in one masked load (nothing past its end is touched),
// checked and converted all at once: no branch depends on the digits.
inline bool read_short_decimal(std::string_view token, short_decimal& decimal) {
  std::size_t size = token.size();
  if (size == 0) return false;
  const char* p = token.data();
  decimal.negative = p[0] == '-';
  std::size_t sign = (p[0] == '-') | (p[0] == '+');
  std::size_t length = size - sign;
  if (length == 0 || length > 16) return false;
  const __mmask16 bytes = static_cast<__mmask16>((1u << length) - 1);
  const __m128i text = _mm_maskz_loadu_epi8(bytes, p + sign);
  const __m128i values = _mm_sub_epi8(text, _mm_set1_epi8('0'));
  const unsigned digits = _mm_mask_cmplt_epu8_mask(bytes, values, _mm_set1_epi8(10));
  const unsigned points = _mm_mask_cmpeq_epi8_mask(bytes, text, _mm_set1_epi8('.'));
  if ((digits | points) != bytes || (points & (points - 1)) != 0 || digits == 0) return false;
  const int count = std::popcount(digits);
  decimal.fraction = points == 0 ? 0 : count - std::countr_zero(points);
  // The digits packed into the top `count` bytes, the last one in byte 15,
  // zeros before them; then pairs, fours and eights of digits combined.
  const __m128i packed = _mm_maskz_compress_epi8(static_cast<__mmask16>(digits), values);
  const __m128i aligned = _mm_maskz_expand_epi8(static_cast<__mmask16>(0xFFFFu << (16 - count)), packed);
  const __m128i pairs = _mm_maddubs_epi16(aligned, _mm_set1_epi16(0x010A));
  const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));
  const __m128i fours16 = _mm_packus_epi32(fours, fours);
  const __m128i eights = _mm_madd_epi16(fours16, _mm_set1_epi32(0x00012710));
  const auto high = static_cast<unsigned long long>(static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights)));
  const auto low = static_cast<unsigned long long>(static_cast<std::uint32_t>(_mm_extract_epi32(eights, 1)));
  decimal.n = high * 100000000ULL + low;
  return true;
}

// The most common token, [-]digits.digits with no superfluous leading zero,
// rounded as text: the printed text is the token's own bytes up to the last
// kept decimal, padded with zeros, plus one in the last digit when the
// dropped digits are more than half, carried through nines. False for any
// other token, or a carry out of the first digit.
inline bool fixed_from_token_text(std::string_view token, int decimals, number_text& text) {
  // Conditions that depend on the digits are combined with & rather than
  // &&: a branch on them would be mispredicted half of the time.
  const std::size_t size = token.size();
  if (size - 1 > 23) return false;  // empty, or longer than 24 bytes
  const char* p = token.data();
  const unsigned sign = p[0] == '-';
  const unsigned bytes = (1u << size) - 1;
  const __m256i zeros = _mm256_set1_epi8('0');
  // The token's bytes, and zeros past its end (nothing there is touched).
  const __m256i padded = _mm256_mask_loadu_epi8(zeros, static_cast<__mmask32>(bytes), p);
  const unsigned digits = _mm256_cmplt_epu8_mask(_mm256_sub_epi8(padded, zeros), _mm256_set1_epi8(10));
  const unsigned points = _mm256_cmpeq_epi8_mask(padded, _mm256_set1_epi8('.'));
  const int point = std::countr_zero(points | (1u << 31));
  const int whole = point - static_cast<int>(sign);
  const int fraction = static_cast<int>(size) - point - 1;
  // From the register, not p[sign]: the token may be the sign alone.
  const unsigned zero_bytes = _mm256_cmpeq_epi8_mask(padded, zeros) & bytes;
  const bool leading_zero = ((zero_bytes >> sign) & 1u) & (whole != 1);
  const bool shape = ((((digits | points) & bytes) | sign) == bytes) & ((points & (points - 1)) == 0) &
                     (points != 0) & (whole > 0) & !leading_zero &
                     (whole + std::max(fraction, decimals + 1) <= 15);
  if (!shape) return false;

  const int last = point + decimals;  // the last printed digit
  const unsigned printed = (2u << last) - 1;
  alignas(32) char bytes_of[32];
  _mm256_store_si256(reinterpret_cast<__m256i*>(bytes_of), padded);
  const char dropped = bytes_of[last + 1];  // '0' when nothing is dropped
  // Only digits follow the rounding place, so any byte there other than '0'
  // is a nonzero digit.
  const unsigned nonzero = _mm256_cmpneq_epi8_mask(padded, zeros);
  const bool more_after = (nonzero >> (last + 2)) != 0;
  bool up = (dropped > '5') | ((dropped == '5') & more_after);
  if ((dropped == '5') & !more_after) {
    // An exact tie: the double decides (it lies above or below d, or on
    // it, and then the even digit wins).
    short_decimal decimal;
    if (!read_short_decimal(token, decimal)) return false;
    const int side = side_of_tie(token, decimal);
    up = side > 0 || (side == 0 && ((bytes_of[last] - '0') & 1) != 0);
  }
  const unsigned nines = _mm256_cmpeq_epi8_mask(padded, _mm256_set1_epi8('9'));
  const unsigned candidates = digits & ~nines & printed;  // digits that can take the carry
  if (up & (candidates == 0)) return false;  // 9.999996 becomes 10.00000: a digit more
  const int at = 31 - std::countl_zero(candidates | 1u);
  const unsigned carried = nines & printed & ~((2u << at) - 1) & (0u - static_cast<unsigned>(up));
  __m256i result = _mm256_mask_add_epi8(padded, static_cast<__mmask32>(static_cast<unsigned>(up) << at), padded,
                                        _mm256_set1_epi8(1));
  result = _mm256_mask_mov_epi8(result, static_cast<__mmask32>(carried), zeros);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(text.data), result);
  text.size = static_cast<std::size_t>(last + 1);
  return true;
}

#else

inline bool fixed_from_token_text(std::string_view, int, number_text&) { return false; }

inline bool read_short_decimal(std::string_view token, short_decimal& decimal) {
  const char* p = token.data();
  const char* end = p + token.size();
  if (p != end && (*p == '+' || *p == '-')) {
    decimal.negative = *p == '-';
    ++p;
  }
  const char* first_digit = p;
  unsigned long long n = 0;
  for (; p != end && is_digit(*p); ++p) n = n * 10 + static_cast<unsigned>(*p - '0');
  long whole = p - first_digit;
  long fraction = 0;
  if (p != end && *p == '.') {
    const char* point = ++p;
    for (; p != end && is_digit(*p); ++p) n = n * 10 + static_cast<unsigned>(*p - '0');
    fraction = p - point;
  }
  if (p != end || whole + fraction == 0 || whole + fraction > 16) return false;
  decimal.n = n;
  decimal.fraction = static_cast<int>(fraction);
  return true;
}

#endif

// Where the double of a short decimal lies against its exact value d =
// n / 10^fraction: 1 above, -1 below, 0 on it (in magnitude). The double is
// m * 2^e with e < 0 here (d < 10^15), so this compares the integers
// m * 10^fraction and n * 2^-e, both below 2^108 for the ties looked at.
int side_of_tie(std::string_view token, const short_decimal& decimal) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(to_number(token)) & ~(1ULL << 63);
  const int biased = static_cast<int>(bits >> 52);  // a normal number: d is at least 5e-10
  const unsigned long long m = (bits & ((1ULL << 52) - 1)) | (1ULL << 52);
  const int shift = 1075 - biased;  // x = m * 2^-shift
  const unsigned __int128 scaled_double = static_cast<unsigned __int128>(m) * powers_of_ten_64[decimal.fraction];
  const unsigned __int128 scaled_decimal = static_cast<unsigned __int128>(decimal.n) << shift;
  return scaled_double > scaled_decimal ? 1 : scaled_double < scaled_decimal ? -1 : 0;
}

// The short decimal rounded in integers: n scaled to `decimals` places,
// the dropped digits compared with one half. False when N would reach 10^15.
inline bool fixed_from_short_decimal(std::string_view token, int decimals, number_text& text) {
  short_decimal decimal;
  if (!read_short_decimal(token, decimal)) return false;
  const int cut = decimal.fraction - decimals;  // digits dropped when positive
  // N is n * 10^(decimals + 1 - fraction) when that exponent is positive, else n.
  if (decimal.n >= powers_of_ten_64[15 - std::max(0, 1 - cut)]) return false;
  const unsigned long long divisor = powers_of_ten_64[std::max(0, cut)];
  const unsigned long long quotient = decimal.n / divisor;
  const unsigned long long rest = decimal.n - quotient * divisor;
  const unsigned long long half = divisor / 2;
  bool up = rest > half;
  if (divisor > 1 && rest == half) {
    // An exact tie: the double decides (it lies above or below d, or on it).
    const int side = side_of_tie(token, decimal);
    up = side > 0 || (side == 0 && (quotient & 1) != 0);
  }
  // In units of 10^-decimals.
  const unsigned long long rounded = quotient * powers_of_ten_64[std::max(0, -cut)] + (up ? 1 : 0);

  char* out = text.data;
  *out = '-';
  out += decimal.negative;  // as the double keeps its sign, also at zero
  const unsigned long long scale = powers_of_ten_64[decimals];
  out = std::to_chars(out, text.data + sizeof text.data, rounded / scale).ptr;
  *out++ = '.';
  unsigned long long part = rounded % scale;
  for (int d = decimals - 1; d >= 0; --d) {
    out[d] = static_cast<char>('0' + part % 10);
    part /= 10;
  }
  text.size = static_cast<std::size_t>(out + decimals - text.data);
  return true;
}

// Any other token in decimal digits: leading and trailing zeros dropped, so
// long tokens such as 0.1234500000000000000 and exponent forms are covered.
bool fixed_from_digits(std::string_view token, int decimals, number_text& text) {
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
  if (negative) *out++ = '-';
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
  char rounded[48];  // more than needed: the compiler fills it in wide stores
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
  if (decimals < 1 || decimals > 9) {
    text = format_fixed(to_number(token), decimals);
  } else if (decimals == 5) {
    // The report's precision, with the divisions by constants.
    if (!fixed_from_token_text(token, 5, text) && !fixed_from_short_decimal(token, 5, text) &&
        !fixed_from_digits(token, 5, text))
      text = format_fixed(to_number(token), 5);
  } else if (!fixed_from_token_text(token, decimals, text) && !fixed_from_short_decimal(token, decimals, text) &&
             !fixed_from_digits(token, decimals, text)) {
    text = format_fixed(to_number(token), decimals);
  }
  return text;
}

}  // namespace tarvona
