/*
 * Holds the cell checks the importer applies before a cell becomes a value. shape_of_number walks
 * the text once with a pointer: an optional sign, integer digits, at most one decimal mark with
 * its fraction digits, then an optional exponent, and it accepts only if the pointer ends exactly
 * at the end of the text. append_as_typed then copies the cell using the shape that call returned.
 */
#include "import/number_cell.h"

namespace tarvona {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

number_shape shape_of_number(std::string_view text, bool* beyond_digits) {
  const char* p = text.data();
  const char* end = p + text.size();
  if (p != end && (*p == '+' || *p == '-')) ++p;
  const char* digits_start = p;
  while (p != end && is_digit(*p)) ++p;
  std::size_t digits = static_cast<std::size_t>(p - digits_start);
  number_shape shape = number_shape::whole;
  if (p != end && (*p == '.' || *p == ',')) {
    shape = *p == '.' ? number_shape::with_point : number_shape::with_comma;
    const char* fraction_start = ++p;
    while (p != end && is_digit(*p)) ++p;
    digits += static_cast<std::size_t>(p - fraction_start);
  }
  // A sign or mark with no digit around it ("+", ".", ",", "-e5") is refused here.
  if (digits == 0) return number_shape::not_a_number;
  // Without an exponent, a number needs more than 308 digits before its
  // point to pass the largest double.
  if (beyond_digits) *beyond_digits = digits > 300 || (p != end && (*p == 'e' || *p == 'E'));
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    const char* exponent_start = p;
    while (p != end && is_digit(*p)) ++p;
    // An exponent needs a digit of its own, so "1e" and "1e+" are refused.
    if (p == exponent_start) return number_shape::not_a_number;
  }
  return p == end ? shape : number_shape::not_a_number;
}

void append_as_typed(std::string& out, std::string_view text, number_shape shape) {
  if (shape != number_shape::with_comma) {
    out += text;
    return;
  }
  // A with_comma shape holds exactly one comma, so the find always succeeds: "2,5" becomes "2.5".
  std::size_t comma = text.find(',');
  out.append(text.substr(0, comma));
  out += '.';
  out.append(text.substr(comma + 1));
}

}  // namespace tarvona
