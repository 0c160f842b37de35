// A loading pattern as a table of the page: the variables in the sorted
// order of the program's report (grouped by the factor on which each loads
// most, largest loading first), each group in a group of rows of its own,
// loadings of at least the cut in bold and the others greyed, and further
// columns (h2, u2, complexity) and foot rows as the caller gives them.
#pragma once

#include <string>
#include <vector>

#include "matrix/matrix.h"
#include "web_report/html_table.h"

namespace tarvona::web_report {

struct extra_column {
  std::string label;           ///< HTML
  std::vector<double> values;  ///< one per variable, in the pattern's row order
  int decimals = 2;
};

/// The table of `pattern` (variables x factors in the data set's order,
/// labelled); extra columns follow the factors.
html_table pattern_table(const std::string& caption, const matrix& pattern, double cut,
                         const std::vector<extra_column>& extras = {});

/// A matrix of `rows` with these row and column labels.
matrix labelled_matrix(const std::vector<std::vector<double>>& rows, const std::vector<std::string>& row_labels,
                       const std::vector<std::string>& column_labels);

/// "Factor1", "Factor2", ... as the program labels factors.
std::vector<std::string> factor_labels(int count);

}  // namespace tarvona::web_report
