// Writing CSV: a field is quoted as RFC 4180 asks when it holds the
// delimiter, a double quote, a line break or blanks at its ends (which
// readers drop), and a quote inside is doubled; every other field is
// written as it is.
#pragma once

#include <string>
#include <string_view>

namespace tarvona {

/// True when `field` must be quoted.
bool needs_quotes(std::string_view field, char delimiter);

/// Appends `field`, quoted when it must be.
void append_csv_field(std::string& out, std::string_view field, char delimiter);

}  // namespace tarvona
