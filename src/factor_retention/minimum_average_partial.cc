#include "factor_retention/minimum_average_partial.h"

#include <cmath>

namespace tarvona {

namespace {

// The averages of the squares and the fourth powers of the off-diagonal
// correlations of a covariance matrix, or an undefined step when a variance
// is not positive.
map_step partial_averages(const Eigen::MatrixXd& covariance) {
  map_step step;
  const Eigen::Index p = covariance.rows();
  for (Eigen::Index j = 0; j < p; ++j) {
    if (!(covariance(j, j) > map_residual_tolerance)) return step;
  }
  double squares = 0.0;
  double fourths = 0.0;
  for (Eigen::Index j = 0; j < p; ++j) {
    for (Eigen::Index k = 0; k < p; ++k) {
      if (k == j) continue;
      const double partial = covariance(j, k) / std::sqrt(covariance(j, j) * covariance(k, k));
      const double square = partial * partial;
      squares += square;
      fourths += square * square;
    }
  }
  const double pairs = static_cast<double>(p) * static_cast<double>(p - 1);
  step.defined = true;
  step.squared = squares / pairs;
  step.fourth = fourths / pairs;
  return step;
}

}  // namespace

map_result minimum_average_partial(const Eigen::MatrixXd& r) {
  const Eigen::Index p = r.rows();
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(r);
  const Eigen::VectorXd& values = solver.eigenvalues();  // ascending
  const Eigen::MatrixXd& vectors = solver.eigenvectors();
  map_result result;
  result.steps.resize(static_cast<std::size_t>(p));
  result.steps[0] = partial_averages(r);
  // What is left after partialling out the m largest components is the sum
  // of the other p - m components. Built up from the smallest, it never
  // subtracts nearly equal numbers, so small residual variances stay exact.
  Eigen::MatrixXd residual = Eigen::MatrixXd::Zero(p, p);
  for (Eigen::Index m = p - 1; m >= 1; --m) {
    const Eigen::Index component = p - 1 - m;  // the (m+1)-th largest, in ascending order
    residual.noalias() += values(component) * vectors.col(component) * vectors.col(component).transpose();
    result.steps[static_cast<std::size_t>(m)] = partial_averages(residual);
  }
  for (std::size_t m = 1; m < result.steps.size(); ++m) {
    const map_step& step = result.steps[m];
    if (!step.defined) continue;
    if (step.squared < result.steps[static_cast<std::size_t>(result.squared_minimum)].squared)
      result.squared_minimum = static_cast<int>(m);
    if (step.fourth < result.steps[static_cast<std::size_t>(result.fourth_minimum)].fourth)
      result.fourth_minimum = static_cast<int>(m);
  }
  return result;
}

}  // namespace tarvona
