#include "factor_rotation/oblimin_criterion.h"

namespace tarvona {

criterion_evaluation oblimin_criterion(const Eigen::MatrixXd& loadings, double gamma) {
  const Eigen::Index p = loadings.rows();
  const Eigen::Index k = loadings.cols();
  const Eigen::MatrixXd squared = loadings.array().square().matrix();
  // The squares on the other factors: the row's sum less the own square.
  // The difference loses digits only against the row's sum, far below
  // what the rotation resolves.
  Eigen::VectorXd row_sums = squared.col(0);
  for (Eigen::Index j = 1; j < k; ++j) row_sums += squared.col(j);
  Eigen::MatrixXd others(p, k);
  for (Eigen::Index j = 0; j < k; ++j) others.col(j) = row_sums - squared.col(j);
  if (gamma != 0.0) {
    for (Eigen::Index j = 0; j < k; ++j) {
      double column = 0.0;
      for (Eigen::Index i = 0; i < p; ++i) column += others(i, j);
      const double shift = gamma * (column / static_cast<double>(p));
      for (Eigen::Index i = 0; i < p; ++i) others(i, j) -= shift;
    }
  }
  criterion_evaluation result;
  double total = 0.0;
  for (Eigen::Index j = 0; j < k; ++j) {
    for (Eigen::Index i = 0; i < p; ++i) total += squared(i, j) * others(i, j);
  }
  result.value = total / 4.0;
  result.gradient = loadings.cwiseProduct(others);
  return result;
}

}  // namespace tarvona
