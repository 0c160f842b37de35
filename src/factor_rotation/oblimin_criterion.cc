#include "factor_rotation/oblimin_criterion.h"

namespace tarvona {

criterion_evaluation oblimin_criterion(const Eigen::MatrixXd& loadings, double gamma) {
  const Eigen::Index p = loadings.rows();
  const Eigen::Index k = loadings.cols();
  const Eigen::MatrixXd squared = loadings.array().square().matrix();
  // The squares on the other factors are summed directly rather than as a
  // row sum less the own square, which would cancel when one loading dominates.
  Eigen::MatrixXd others(p, k);
  for (Eigen::Index i = 0; i < p; ++i) {
    for (Eigen::Index j = 0; j < k; ++j) {
      double sum = 0.0;
      for (Eigen::Index m = 0; m < k; ++m) {
        if (m != j) sum += squared(i, m);
      }
      others(i, j) = sum;
    }
  }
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
