/*
 * Builds the summary text shown after an import from the report and the options. It covers the
 * input's shape and delimiter, where observation labels come from, columns left out, labels that
 * had to change, missing values per variable, and what was written. Lists are padded into aligned
 * columns measured in characters, and the text ends with the tarvona command to run next.
 */
#include "import/import_summary.h"

#include <algorithm>

#include "import/label_rules.h"

namespace tarvona {

namespace {

// The widest name a list of changes pads to; longer ones push their line.
constexpr std::size_t widest_padded_name = 24;

// Any delimiter other than the three named ones is shown through quoted_name.
std::string delimiter_text(char delimiter) {
  switch (delimiter) {
    case ',': return "comma";
    case ';': return "semicolon";
    case '\t': return "tab";
    default: return quoted_name(std::string_view(&delimiter, 1));
  }
}

// The s is added unless the count is exactly 1, so both 0 and 2 take the plural.
std::string plural(long long count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// Characters, not bytes, so that a list with non-ASCII names stays aligned.
std::size_t shown_width(std::string_view text) {
  // Every byte that is not a UTF-8 continuation byte (10xxxxxx) is counted. For example, "Größe"
  // is 7 bytes but width 5.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string padded(const std::string& text, std::size_t width) {
  std::size_t shown = shown_width(text);
  // Text at or past the width is left whole, never cut.
  return shown >= width ? text : text + std::string(width - shown, ' ');
}

void list_changes(std::string& out, const std::vector<label_change>& changes) {
  std::size_t width = 0;
  for (const label_change& change : changes) {
    // The width is capped at 24, so one very long name does not push every arrow far to the right.
    width = std::max(width, std::min(shown_width(quoted_name(change.name)), widest_padded_name));
  }
  for (const label_change& change : changes) {
    out += "  " + padded(quoted_name(change.name), width) + " -> " + change.label + "\n";
  }
}

std::string missing_markers_text(const import_options& options) {
  // The empty cell always counts as missing, so it leads the list ahead of the configured markers.
  std::string text = "empty";
  for (const std::string& marker : options.missing_markers) text += ", " + marker;
  return text;
}

void list_missing(std::string& out, const import_report& report, const import_options& options) {
  // The width is taken only over variables with missing cells, since only those get a line below.
  long long cells = 0;
  std::size_t width = 0;
  for (const variable_report& variable : report.variables) {
    cells += variable.missing;
    if (variable.missing > 0) width = std::max(width, shown_width(variable.label));
  }
  if (cells == 0) {
    out += "Missing values: none.\n";
    return;
  }
  std::string markers = " (" + missing_markers_text(options) + "): ";
  if (options.missing == missing_policy::mean) {
    out += "Missing values" + markers + "replaced by the variable's mean (--missing mean).\n";
  } else if (options.missing == missing_policy::keep) {
    out += "Missing values" + markers + "written as NA (--missing keep).\n";
  } else {
    out += "Missing values" + markers + plural(report.rows_dropped, "row") + " dropped (--missing listwise).\n";
  }
  for (const variable_report& variable : report.variables) {
    if (variable.missing == 0) continue;
    out += "  " + padded(variable.label, width) + "  " + std::to_string(variable.missing) + " missing";
    if (options.missing == missing_policy::mean) out += ", mean " + variable.mean_text;
    out += "\n";
  }
  // Only the keep policy writes NA into the file, so only it needs this note.
  if (options.missing == missing_policy::keep)
    out += "tarvona-check, tarvona-efa and tarvona-scales treat NA as a missing answer;\n"
           "the program tarvona does not (it reads NA as 0).\n";
}

}  // namespace

std::string format_summary(const import_report& report, const import_options& options,
                           const std::string& input_name, const std::string& file_name,
                           const std::string& base_name) {
  std::string out = "Read " + input_name + ": " + plural(report.rows_read, "row") + " of " +
                    plural(report.columns, "column") + " (delimiter " + delimiter_text(report.delimiter) +
                    (report.delimiter_detected ? ", detected" : "") + "; decimal " +
                    (report.decimal_comma ? "comma" : "point") + (report.decimal_comma_detected ? ", detected" : "") +
                    ").\n";
  if (report.id_column < 0) {
    out += "Observation labels: O1, O2, ... by data row (no id column).\n";
  } else {
    // The column number is shown 1-based, while the report holds it 0-based.
    out += "Observation labels: column " + std::to_string(report.id_column + 1);
    if (!report.id_name.empty()) out += ", " + quoted_name(report.id_name);
    out += " (" + report.id_reason + ").\n";
  }
  if (!report.left_out.empty()) {
    out += "Left out: ";
    for (std::size_t i = 0; i < report.left_out.size(); ++i) out += (i ? ", " : "") + quoted_name(report.left_out[i]);
    out += ".\n";
  }
  if (!report.variable_changes.empty()) {
    out += "Changed variable labels:\n";
    list_changes(out, report.variable_changes);
  }
  if (report.observation_changes_count > 0) {
    out += "Changed observation labels: " + std::to_string(report.observation_changes_count) + "\n";
    list_changes(out, report.observation_changes);
    // Only the first few changes are kept. For example, 12 changes with 5 kept print "... and 7
    // more".
    long long more = report.observation_changes_count - static_cast<long long>(report.observation_changes.size());
    if (more > 0) out += "  ... and " + std::to_string(more) + " more\n";
  }
  list_missing(out, report, options);
  out += "Wrote " + file_name + ": " + plural(report.rows_written, "observation") + " of " +
         plural(static_cast<long long>(report.variables.size()), "variable") + ".\n";
  // This is only a warning; the file has already been written.
  if (report.rows_written < 2 || report.variables.size() < 2) {
    out += "Note: tarvona needs at least 2 observations and 2 variables.\n";
  }
  out += "Next: tarvona " + base_name + "\n";
  return out;
}

}  // namespace tarvona
