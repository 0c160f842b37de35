// Velicer's minimum average partial test (Velicer 1976), and its revision
// with fourth powers (Velicer, Eaton and Fava 2000): partial out the first m
// principal components of R, m = 0, 1, ..., p - 1, and average the squared
// (or fourth powers of the) partial correlations that remain off the
// diagonal. The m with the smallest average is the number of components to
// keep; m = 0, the average over R itself, means none.
#pragma once

#include <Eigen/Dense>
#include <vector>

namespace tarvona {

struct map_step {
  bool defined = false;  ///< every variable has variance left after partialling
  double squared = 0.0;  ///< average squared partial correlation
  double fourth = 0.0;   ///< average fourth power
};

struct map_result {
  std::vector<map_step> steps;  ///< steps[m], m = 0 .. p - 1
  int squared_minimum = 0;      ///< the m of the smallest average square
  int fourth_minimum = 0;       ///< the m of the smallest average fourth power
};

/// A variable whose variance left after partialling is at or below this is
/// explained entirely by the components taken out: the partial correlations
/// of that step are not defined (this happens only for a singular R).
inline constexpr double map_residual_tolerance = 1e-12;

/// The test on the correlation matrix `r` (p >= 2).
map_result minimum_average_partial(const Eigen::MatrixXd& r);

}  // namespace tarvona
