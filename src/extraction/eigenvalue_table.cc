/*
 * Builds a four-row summary of the eigenvalues and writes it as the .cev result file.
 */
#include "extraction/eigenvalue_table.h"

#include "run/run_settings.h"

namespace tarvona {

matrix write_eigenvalue_table(const matrix& eigenvalues, const matrix& percents) {
  int n = eigenvalues.ncols();
  matrix table(4, n, 0.0);
  table.setrowlab(0, "Eigenvalue");
  table.setrowlab(1, "Difference");
  table.setrowlab(2, "%Trace");
  table.setrowlab(3, "Cumulative");
  table.copyclfcl(eigenvalues, -1);
  for (int i = 0; i < n; ++i) {
    table.at(0, i) = eigenvalues.at(0, i);
    // The last factor has no successor, so its difference stays 0.
    table.at(1, i) = i < n - 1 ? eigenvalues.at(0, i) - eigenvalues.at(0, i + 1) : 0.0;
    table.at(2, i) = percents.at(0, i);
    // Running sum of percentages, for example 60 and 25 give a cumulative 60 and 85.
    table.at(3, i) = i == 0 ? table.at(2, 0) : table.at(2, i) + table.at(3, i - 1);
  }
  table.write_file(result_file("cev"));
  return table;
}

}  // namespace tarvona
