// The report's pages: the state that runs across every section (line count,
// page number, the per-file table flags), the page header and the section
// title. Pages are 78 columns wide and hold 54 counted lines.
#pragma once

#include <string>
#include <string_view>

namespace tarvona {

/// The state of the report being printed; one record for the whole report.
struct report_state {
  int line_count = 55;            ///< lines counted since the last page break
  int page_number = 0;            ///< number of the last page header printed
  bool title_pending = false;     ///< the current file's section title is not printed yet
  bool row_labels_shown = false;  ///< the current file has more than one row
  int columns_per_block = 7;      ///< value columns per table block: 6 with row labels, 7 without
};

/// The report's state.
report_state& current_report();

/// Width of a report page in characters.
inline constexpr int page_width = 78;

/// The page title: "[Q-type ]<kind> Analysis of <data_name> Data".
std::string page_title();

/// Prints a form feed, the page title, the page label "Page  <n>" at the
/// right edge of the 78-column page, and a rule of 78 dashes. Counts the page;
/// leaves line_count alone.
void print_page_header();

/// Prints an empty line and the title line; line_count += 2.
void print_section_title(std::string_view title);

}  // namespace tarvona
