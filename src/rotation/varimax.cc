#include "rotation/varimax.h"

#include <cmath>
#include <string>
#include <vector>

#include "run/console.h"
#include "run/run_settings.h"
#include "matrix/matrix.h"
#include "rotation/varimax_sweeps.h"

namespace tarvona {

namespace {

// Divides each row by its length and returns the lengths. A row of zeros
// has no direction: it is left as it is instead of turning into NaN, which
// would make every pair angle NaN and stop the whole rotation.
std::vector<double> normalise_rows(matrix& a) {
  std::vector<double> length(static_cast<std::size_t>(a.nrows()));
  for (int k = 0; k < a.nrows(); ++k) {
    double* row = a.row(k);
    double sum = 0.0;
    for (int j = 0; j < a.ncols(); ++j) sum += row[j] * row[j];
    double h = std::sqrt(sum);
    length[static_cast<std::size_t>(k)] = h;
    if (h == 0.0) continue;
    for (int j = 0; j < a.ncols(); ++j) row[j] /= h;
  }
  return length;
}

}  // namespace

void varimax() { varimax_with_limit(max_varimax_sweeps); }

void varimax_with_limit(long sweep_limit) {
  matrix a = matrix::from_file(result_file("uev"));
  int n = a.nrows();
  int m = a.ncols();
  matrix communality(1, n);
  communality.copyclfrl(a, -1);

  std::vector<double> length = normalise_rows(a);
  matrix factors = a.transpose();
  sweep_count count = run_sweeps(factors, sweep_limit);
  if (count.capped) {
    con() << "Warning: varimax stopped after " << count.sweeps << " sweeps without settling.";
    con().end_line();
  }
  a = factors.transpose();

  // De-normalise, then each factor's share of the total variance.
  std::vector<double> variance(static_cast<std::size_t>(m));
  double count_rows = n;
  for (int j = 0; j < m; ++j) {
    double sum = 0.0;
    for (int k = 0; k < n; ++k) {
      a.at(k, j) *= length[static_cast<std::size_t>(k)];
      sum += a.at(k, j) * a.at(k, j);
    }
    variance[static_cast<std::size_t>(j)] = sum / count_rows * 100.0;
  }
  // The row length survives the rotation, so this is 100 times the
  // communality of .uev.
  for (int k = 0; k < n; ++k) {
    double h = length[static_cast<std::size_t>(k)];
    communality.at(0, k) = h * h * 100.0;
  }
  reflect_negative_factors(a);

  std::string rotated_name = result_file("rev");
  a.write_file(rotated_name);
  // Sorted from the file as written, so loadings equal to 6 digits compare equal.
  matrix sorted = matrix::from_file(rotated_name).sort_pattern();
  sorted.write_file(result_file("rvs"), m);

  matrix percent(1, m);
  for (int j = 0; j < m; ++j) {
    percent.at(0, j) = variance[static_cast<std::size_t>(j)];
    percent.setcollab(j, a.getcollab(j));
  }
  percent.write_file(result_file("rpt"));
  communality.write_file(result_file("rcm"));
}

void rotate_varimax() {
  varimax();
  con() << "Rotation complete.";
  con().end_line();
}

}  // namespace tarvona
