/*
 * Scans a token by hand for its longest leading number, in the form the header describes, so
 * is_whole_number needs no conversion.
 */
#include "data_set/number_token.h"

namespace tarvona {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::size_t number_prefix_length(std::string_view token) {
  std::size_t at = 0;
  const std::size_t size = token.size();
  if (at < size && (token[at] == '+' || token[at] == '-')) ++at;
  std::size_t digits = 0;
  while (at < size && is_digit(token[at])) ++at, ++digits;
  if (at < size && token[at] == '.') {
    ++at;
    while (at < size && is_digit(token[at])) ++at, ++digits;
  }
  // A sign or point without digits, as in "-." or "+", gives 0.
  if (digits == 0) return 0;
  if (at < size && (token[at] == 'e' || token[at] == 'E')) {
    std::size_t exponent = at + 1;
    if (exponent < size && (token[exponent] == '+' || token[exponent] == '-')) ++exponent;
    // An exponent counts only when a digit follows e and its optional sign: "2e" and "2e+" both
    // give 1.
    if (exponent < size && is_digit(token[exponent])) {
      at = exponent;
      while (at < size && is_digit(token[at])) ++at;
    }
  }
  return at;
}

}  // namespace tarvona
