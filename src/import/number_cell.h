// The strict test a CSV cell must pass to become a value of the data set.
// The whole cell, blanks around it aside, must be a decimal number in the
// shape the program's converter reads completely: an optional sign, digits
// with at most one decimal mark and at least one digit, and an optional
// exponent (e or E, an optional sign, digits). Anything else ("0x10",
// "1 000", "inf", "1e", "12%") is not a number, so nothing is ever read as
// the 0 the program would make of it.
#pragma once

#include <string>
#include <string_view>

namespace tarvona {

/// The shape of a cell, by the decimal mark it uses.
enum class number_shape {
  not_a_number,
  whole,       ///< no mark: 42, -7, 1e3
  with_point,  ///< 2.5, .5, 1.
  with_comma,  ///< 2,5, ,5, 1,
};

/// `text` without the blanks (spaces and tabs) around it.
std::string_view trim_blanks(std::string_view text);

/// The shape of `text` (already trimmed). When `beyond_digits` is given, it
/// tells whether the number has an exponent or more than 300 digits: only
/// such a number can lie beyond the range of a double, so that only its
/// value must be checked.
number_shape shape_of_number(std::string_view text, bool* beyond_digits = nullptr);

/// Appends the number as typed, a decimal comma turned into a point.
void append_as_typed(std::string& out, std::string_view text, number_shape shape);

}  // namespace tarvona
