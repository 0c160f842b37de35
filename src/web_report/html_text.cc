/*
 * Turns text and numbers into HTML strings for the report. escape_html walks the input one byte or
 * one UTF-8 sequence at a time: it copies valid sequences whole, escapes the five markup
 * characters, and replaces each control byte, DEL or malformed byte with one replacement sequence.
 * The number functions format cells so that columns line up.
 */
#include "web_report/html_text.h"

#include <cmath>

#include "text/number_text.h"

namespace tarvona::web_report {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// The length of the UTF-8 sequence starting at text[at], or 0 when the bytes
// there do not form one (overlong forms, surrogates and values beyond
// U+10FFFF included).
std::size_t utf8_length(std::string_view text, std::size_t at) {
  const unsigned char first = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  unsigned int value = 0;
  unsigned int smallest = 0;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2, value = first & 0x1Fu, smallest = 0x80;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3, value = first & 0x0Fu, smallest = 0x800;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4, value = first & 0x07u, smallest = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text gives 0.
  if (at + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[at + k]);
    // Each following byte must have the form 10xxxxxx.
    if ((next & 0xC0u) != 0x80u) return 0;
    value = (value << 6) | (next & 0x3Fu);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c >= 0x80) {
      const std::size_t length = utf8_length(text, at);
      // Only one byte is replaced and skipped, so the next bytes are examined afresh. A lone 0xC3
      // before "a" gives one replacement followed by "a".
      if (length == 0) {
        out += replacement;
        ++at;
      } else {
        out += text.substr(at, length);
        at += length;
      }
      continue;
    }
    ++at;
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        // Newline and tab are the only control bytes kept.
        if (c < 0x20 && c != '\n' && c != '\t') {
          out += replacement;
        } else if (c == 0x7F) {
          out += replacement;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

std::string fixed_number(double value, int decimals) {
  if (!std::isfinite(value)) return "\xE2\x80\x93";
  std::string text(format_fixed(value, decimals).view());
  // A result made only of '-', '0' and '.' loses its sign, so -0.0004 at 2 decimals gives "0.00"
  // rather than "-0.00".
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string grouped_integer(long long value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  std::string out;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    // A comma goes before each digit with a multiple of three digits after it. 1234567 gives
    // commas before its 2nd and 5th digits: "1,234,567".
    if (k > 0 && (digits.size() - k) % 3 == 0) out += ',';
    out += digits[k];
  }
  return value < 0 ? "-" + out : out;
}

std::string p_value_text(double p) {
  if (!std::isfinite(p)) return "\xE2\x80\x93";
  // This is already HTML, so the caller must not escape it again.
  if (p < 0.001) return "&lt; 0.001";
  return fixed_number(p, 3);
}

}  // namespace tarvona::web_report
