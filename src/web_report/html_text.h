// Text into HTML: escaping, and the numbers of the page's tables, each shown
// with a fixed number of decimals so that a column's points line up.
#pragma once

#include <string>
#include <string_view>

namespace tarvona::web_report {

/// `text` with &, <, >, " and ' escaped; control bytes and bytes that do
/// not form UTF-8 become U+FFFD, so a label of any bytes shows as text.
std::string escape_html(std::string_view text);

/// `value` with `decimals` digits after the point; a value that rounds to
/// zero shows no minus sign, and one that is not finite shows as an en dash.
std::string fixed_number(double value, int decimals);

/// A whole number with thin groups of three digits: 1000000 as "1,000,000".
std::string grouped_integer(long long value);

/// A p value as journals print it, as HTML: "&lt; 0.001" below 0.001, else
/// three decimals.
std::string p_value_text(double p);

}  // namespace tarvona::web_report
