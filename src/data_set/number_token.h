// Which value tokens are whole numbers. The program reads the longest
// leading part of a token that forms a number and ignores the rest, 0 when
// nothing fits; tokens read that way are worth showing to the user.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarvona {

/// Length of the longest leading part of `token` that to_number reads as a
/// number: an optional sign, digits with an optional point (at least one
/// digit), an optional exponent (e or E, an optional sign, digits). 0 when
/// the token does not begin with a number. number_prefix_length("3,5") is 1.
std::size_t number_prefix_length(std::string_view token);

/// True when the whole token is a number.
inline bool is_whole_number(std::string_view token) {
  return !token.empty() && number_prefix_length(token) == token.size();
}

}  // namespace tarvona
