/*
 * Holds the one report state shared by every section and prints the page header, titled from the
 * run settings, and the section title, both through the console; the header counts pages, the
 * title counts lines.
 */
#include "report/report_page.h"

#include "run/console.h"
#include "run/run_settings.h"

namespace tarvona {

// A function-local static gives one record for the run, built on first use.
report_state& current_report() {
  static report_state state;
  return state;
}

std::string page_title() {
  const run_settings& run = settings();
  std::string title = run.q_type ? "Q-type " : "";
  switch (run.analysis_type) {
    case 'I':
      title += "Image Factor Analysis of ";
      break;
    case 'P':
      title += "Principal Components Analysis of ";
      break;
    case 'F':
      title += "Principal Factors Analysis of ";
      break;
    default:
      break;
  }
  title += run.data_name;
  title += " Data";
  return title;
}

void print_page_header() {
  report_state& report = current_report();
  // Counted before the label is built, so the first header reads "Page  1".
  report.page_number += 1;
  std::string title = page_title();
  std::string page_label = "Page  " + std::to_string(report.page_number);
  // A data name too long for the page would leave no room: the label then
  // follows the title after a single blank instead of running into it.
  long long blanks = static_cast<long long>(page_width) - static_cast<long long>(title.size()) -
                     static_cast<long long>(page_label.size());
  if (blanks < 0) blanks = 1;

  // For a 40-character title and "Page  3", 78 - 40 - 7 gives 31 blanks, so the label ends at
  // column 78.
  std::string line;
  line.reserve(title.size() + page_label.size() + static_cast<std::size_t>(blanks) + 1);
  line += '\f';
  line += title;
  line.append(static_cast<std::size_t>(blanks), ' ');
  line += page_label;
  console& out = con();
  out << line;
  out.end_line();
  out << std::string(page_width, '-');
  out.end_line();
}

void print_section_title(std::string_view title) {
  console& out = con();
  out.end_line();
  out << title;
  out.end_line();
  current_report().line_count += 2;
}

}  // namespace tarvona
