#include "extraction/unrotated_solution.h"

#include "run/console.h"
#include "run/run_settings.h"
#include "extraction/eigenvalue_table.h"
#include "extraction/scree_plot.h"

namespace tarvona {

double percent_of(double value, double total) {
  // A zero total (all communalities zero, or a zero trace) has no
  // percentages; 0 keeps the files readable and the run going.
  if (total == 0.0) return 0.0;
  return value / total * 100;
}

void write_unrotated_solution(const factor_solution& solution, double reference_total,
                              int percent_precision) {
  const matrix& eigenvalues = solution.eigenvalues;
  int n = eigenvalues.ncols();
  int k = settings().max_factors;

  std::string pattern_file = result_file("uev");
  solution.loadings.write_file(pattern_file, k);
  // The sort works on the loadings exactly as they stand in the file.
  matrix sorted = matrix::from_file(pattern_file).sort_pattern();
  sorted.write_file(result_file("uvs"));

  eigenvalues.write_file(result_file("uel"), k);
  matrix percents = eigenvalues;
  for (int i = 0; i < n; ++i) percents.at(0, i) = percent_of(eigenvalues.at(0, i), reference_total);
  percents.write_file(result_file("uet"), k);

  write_scree_plot(eigenvalues, n);
  matrix table = write_eigenvalue_table(eigenvalues, percents);

  console& out = con();
  out << "Factor extraction complete.";
  out.end_line();
  out << "Note: Trace = " << reference_total << " with ";
  out.set_precision(percent_precision);
  out << table.at(3, k - 1) << "% of the total trace extracted by " << k
      << (k == 1 ? " factor." : " factors.");
  out.end_line();
}

}  // namespace tarvona
