// Padding text to a column of a plain-text table, and fitting a label read
// from a data file into one, as the companions' reports lay out their tables.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvona {

/// `text` with blanks in front up to `width` columns; longer text is kept whole.
std::string align_right(const std::string& text, std::size_t width);
/// `text` with blanks after it up to `width` columns; longer text is kept whole.
std::string align_left(const std::string& text, std::size_t width);

/// A label from a data file fit for a column of `width`: bytes other than
/// printable ASCII as \xHH, cut to `width` with "..." when too long.
std::string column_label(std::string_view text, std::size_t width);

}  // namespace tarvona
