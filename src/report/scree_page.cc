#include "report/scree_page.h"

#include <cstdio>
#include <memory>
#include <string>

#include "run/console.h"
#include "run/fatal_error.h"
#include "run/run_settings.h"
#include "text/file_handle.h"
// The grid constants are shared with the writer of the .plt file.
#include "extraction/scree_plot.h"
#include "report/report_page.h"

namespace tarvona {

namespace {
constexpr int page_lines = 54;
// The empty line, the title and the empty line under it.
constexpr int title_lines = 3;
}  // namespace

void print_scree_plot() {
  report_state& report = current_report();
  const run_settings& run = settings();
  if (page_lines - report.line_count < plot_rows + title_lines) {
    if (!run.continuous_report) print_page_header();
    report.line_count = 0;
  }
  console& out = con();
  out.end_line();
  out << "Unrotated Solution: Scree Plot";
  out.end_line();
  out.end_line();
  report.line_count += title_lines;

  // The grid is copied byte for byte: every character, whitespace included,
  // is part of the picture.
  std::string file_name = run.base_name + ".plt";
  file_handle file = open_file(file_name, "rb");
  if (!file) fatal_error("Print results: cannot open scree plot file", file_name);
  char row[plot_columns];
  for (int y = 0; y < plot_rows; ++y) {
    std::size_t got = std::fread(row, 1, sizeof row, file.get());
    // The characters that were read are printed before a short file fails.
    out << std::string_view(row, got);
    if (got != sizeof row) fatal_error("Print results: error reading scree plot file", file_name);
    out.end_line();
    report.line_count += 1;
  }
}

}  // namespace tarvona
