/*
 * Maps the p x p row-major matrix into Eigen and takes its eigen-decomposition. If the smallest
 * eigenvalue already reaches the machine epsilon, the matrix is left untouched and false is
 * returned; p == 0 also returns false. Otherwise the eigenvalues are floored and rescaled, and the
 * rebuilt matrix is written back as a unit-diagonal correlation matrix.
 */
#include "polychoric/correlation_smoothing.h"

#include <Eigen/Dense>
#include <cmath>
#include <limits>

namespace tarvona {

bool smooth_correlations(std::vector<double>& matrix, int p) {
  if (p == 0) return false;
  const Eigen::MatrixXd r = Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(
      matrix.data(), p, p);
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(r);
  Eigen::VectorXd values = solver.eigenvalues();
  if (values.minCoeff() >= std::numeric_limits<double>::epsilon()) return false;
  constexpr double tolerance = 1e-12;
  for (Eigen::Index i = 0; i < p; ++i) {
    if (values(i) < tolerance) values(i) = 100.0 * tolerance;
  }
  double total = 0.0;
  for (Eigen::Index i = 0; i < p; ++i) total += values(i);
  // Rescaling to a sum of p keeps the trace equal to that of a correlation matrix.
  for (Eigen::Index i = 0; i < p; ++i) values(i) = values(i) * p / total;
  const Eigen::MatrixXd& vectors = solver.eigenvectors();
  const Eigen::MatrixXd rebuilt = vectors * values.asDiagonal() * vectors.transpose();
  // From one triangle, so that the matrix stays exactly symmetric.
  const auto at = [&](int i, int j) -> double& {
    return matrix[static_cast<std::size_t>(i) * static_cast<std::size_t>(p) + static_cast<std::size_t>(j)];
  };
  for (int i = 0; i < p; ++i) {
    at(i, i) = 1.0;
    // Dividing by the square roots of the rebuilt diagonal turns the rebuilt matrix back into
    // correlations.
    for (int j = i + 1; j < p; ++j) at(i, j) = at(j, i) = rebuilt(i, j) / std::sqrt(rebuilt(i, i) * rebuilt(j, j));
  }
  return true;
}

}  // namespace tarvona
