// The program's one number converter and one number formatter. Every reader
// (probes, matrix files, the correlation and score passes, the report, the
// command line) converts tokens with to_number/to_integer, and every writer
// formats with format_general/format_fixed, so a number means and looks the
// same everywhere.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarvona {

/// Formatted text of one number, kept in place (no allocation).
struct number_text {
  char data[400];
  std::size_t size = 0;
  std::string_view view() const { return {data, size}; }
};

/// Like printf "%.*g": `digits` significant digits, exponent form only when
/// the decimal exponent is below -4 or not below `digits`, trailing zeros
/// dropped. format_general(1234567.0, 6) is "1.23457e+06".
number_text format_general(double value, int digits);
/// Like printf "%.*f": `decimals` digits after the point.
number_text format_fixed(double value, int decimals);
/// format_fixed(to_number(token), decimals), taken from the token's digits
/// where that gives the same text for certain, and through the double
/// otherwise. Spares the conversion both ways when tokens are only reprinted.
number_text format_fixed_of_token(std::string_view token, int decimals);
number_text format_integer(long long value);

/// The decimal number at the front of `text`, as strtod reads decimals: an
/// optional sign, digits with an optional point, an optional exponent. The
/// rest of the text is ignored; 0.0 when nothing fits ("inf", "nan" and
/// hexadecimal forms are not numbers). to_number("1e5x") is 100000.
double to_number(std::string_view text);
/// The decimal integer at the front of `text` (optional sign, digits), 0 when
/// nothing fits; values beyond 32 bits saturate at +-2147483647, so the
/// absolute value of any result is defined.
int to_integer(std::string_view text);

}  // namespace tarvona
