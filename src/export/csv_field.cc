/*
 * Decides whether a CSV field must be quoted, and appends fields with any inner quotes doubled.
 */
#include "export/csv_field.h"

namespace tarvona {

bool needs_quotes(std::string_view field, char delimiter) {
  // Blanks or tabs at either end force quotes because readers would drop them.
  if (!field.empty() && (field.front() == ' ' || field.front() == '\t' || field.back() == ' ' || field.back() == '\t')) {
    return true;
  }
  for (char c : field) {
    if (c == delimiter || c == '"' || c == '\r' || c == '\n') return true;
  }
  return false;
}

void append_csv_field(std::string& out, std::string_view field, char delimiter) {
  if (!needs_quotes(field, delimiter)) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    // A quote is doubled, so a"b is written as "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace tarvona
