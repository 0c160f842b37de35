// A table of the page: a real <table> with a caption, column header cells,
// a header cell for each row, numbers right-aligned in tabular figures, and
// rows in groups (one <tbody> each) where the analysis groups them. It sits
// in a box of its own that scrolls sideways, so a wide table never widens
// the page on a narrow screen.
//
//   html_table table("Eigenvalues", {{"Factor"}, {"Eigenvalue", true}});
//   table.add_row("1", {number_cell(2.98, 3)});
//   page += table.html();
#pragma once

#include <string>
#include <vector>

namespace tarvona::web_report {

struct column {
  std::string label;    ///< HTML
  bool number = false;  ///< right-aligned
};

struct cell {
  std::string html;
  bool number = true;
  std::string css_class;  ///< e.g. "strong" or "faint"; empty for none
};

/// A number with `decimals` digits after the point, right-aligned.
cell number_cell(double value, int decimals, std::string css_class = {});
/// Text (escaped here), left-aligned.
cell text_cell(const std::string& text);

class html_table {
 public:
  /// `caption` is plain text; the first column holds the row header cells.
  html_table(std::string caption, std::vector<column> columns);

  /// Starts a new group of rows; the first row starts one by itself.
  void start_group();
  /// A row: its header cell (plain text) and one cell per further column.
  void add_row(const std::string& header, std::vector<cell> cells);
  /// A row of the table's foot (sums, percentages).
  void add_foot_row(const std::string& header, std::vector<cell> cells);
  /// A note under the table (HTML).
  void set_note(std::string note) { note_ = std::move(note); }

  std::string html() const;

 private:
  static std::string row_html(const std::string& header, const std::vector<cell>& cells);

  std::string caption_;
  std::vector<column> columns_;
  std::vector<std::string> groups_;
  std::string foot_;
  std::string note_;
};

}  // namespace tarvona::web_report
