/*
 * Pads text to a column with blanks, and escapes and truncates data-file labels so each one prints
 * as a single blank-free token.
 */
#include "text/column_text.h"

#include <cstdio>

namespace tarvona {

std::string align_right(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string align_left(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string column_label(std::string_view text, std::size_t width) {
  std::string out;
  for (unsigned char c : text) {
    // Keeps bytes 33 to 126; a blank becomes \x20, and control and non-ASCII bytes also become
    // \xHH.
    if (c > 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  // Width 10 with a 14-byte result keeps 7 bytes plus "...", 10 in all.
  if (out.size() > width) out = out.substr(0, width - 3) + "...";
  return out;
}

}  // namespace tarvona
