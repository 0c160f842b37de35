/*
 * Builds an html_table from a loading matrix, with columns for the variable, each factor and each
 * extra, then one row per variable in the order of the matrix's pattern sort. The sort runs on a
 * copy with numbered row labels, and each sorted label is turned back into the original row index.
 * All loadings, names and extra values are therefore read from the unsorted pattern and the extras
 * by that index.
 */
#include "web_report/pattern_table.h"

#include <cmath>

#include "plot/run_files.h"
#include "text/number_text.h"
#include "web_report/html_text.h"

namespace tarvona::web_report {

html_table pattern_table(const std::string& caption, const matrix& pattern, double cut,
                         const std::vector<extra_column>& extras) {
  std::vector<column> columns = {{"Variable"}};
  for (int j = 0; j < pattern.ncols(); ++j) columns.push_back({escape_html(pattern.getcollab(j)), true});
  for (const extra_column& extra : extras) columns.push_back({extra.label, true});
  html_table table(caption, columns);

  // Sorted by the program's own pattern sort, on a copy whose row labels are
  // the row numbers: the sort marks a group's first row in its label's
  // first byte, which would garble a name that begins with a UTF-8 letter.
  matrix numbered = pattern;
  // Labels become 1..n, and to_integer of the plain label minus one recovers the row: a sorted
  // label that reads 3 after plain_label means row 2.
  for (int i = 0; i < numbered.nrows(); ++i) numbered.setrowlab(i, std::to_string(i + 1));
  const matrix sorted = numbered.sort_pattern();
  for (int r = 0; r < sorted.nrows(); ++r) {
    const std::string& label = sorted.getrowlab(r);
    if (plot::starts_group(label)) table.start_group();
    const int i = to_integer(plot::plain_label(label)) - 1;
    std::vector<cell> cells;
    for (int j = 0; j < pattern.ncols(); ++j) {
      const double loading = pattern.val(i, j);
      // The test is on the absolute value: with cut 0.30, -0.45 is bold and 0.29 is greyed.
      cells.push_back(number_cell(loading, 2, std::abs(loading) >= cut ? "strong" : "faint"));
    }
    for (const extra_column& extra : extras)
      cells.push_back(number_cell(extra.values[static_cast<std::size_t>(i)], extra.decimals));
    table.add_row(plot::plain_label(pattern.getrowlab(i)), cells);
  }
  return table;
}

matrix labelled_matrix(const std::vector<std::vector<double>>& rows, const std::vector<std::string>& row_labels,
                       const std::vector<std::string>& column_labels) {
  // The size comes from rows and column_labels, so each row needs at least as many values as there
  // are column labels, and row_labels needs at least as many entries as rows.
  matrix result(static_cast<int>(rows.size()), static_cast<int>(column_labels.size()));
  for (int i = 0; i < result.nrows(); ++i) {
    result.setrowlab(i, row_labels[static_cast<std::size_t>(i)]);
    for (int j = 0; j < result.ncols(); ++j) result.val(i, j) = rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  }
  for (int j = 0; j < result.ncols(); ++j) result.setcollab(j, column_labels[static_cast<std::size_t>(j)]);
  return result;
}

// count 3 gives Factor1, Factor2, Factor3; 0 or less gives an empty list.
std::vector<std::string> factor_labels(int count) {
  std::vector<std::string> labels;
  for (int k = 1; k <= count; ++k) labels.push_back("Factor" + std::to_string(k));
  return labels;
}

}  // namespace tarvona::web_report
