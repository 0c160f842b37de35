#include "factor_rotation/crawford_ferguson_criterion.h"

namespace tarvona {

criterion_evaluation crawford_ferguson_criterion(const Eigen::MatrixXd& loadings, double kappa) {
  const Eigen::Index p = loadings.rows();
  const Eigen::Index k = loadings.cols();
  const Eigen::MatrixXd squared = loadings.array().square().matrix();
  // Row sums over the other factors are summed directly (K is small); column
  // sums over the other variables as the column total less the own square,
  // which keeps the cost linear in p.
  Eigen::MatrixXd row_others(p, k);
  for (Eigen::Index i = 0; i < p; ++i) {
    for (Eigen::Index j = 0; j < k; ++j) {
      double sum = 0.0;
      for (Eigen::Index m = 0; m < k; ++m) {
        if (m != j) sum += squared(i, m);
      }
      row_others(i, j) = sum;
    }
  }
  Eigen::MatrixXd column_others(p, k);
  for (Eigen::Index j = 0; j < k; ++j) {
    double total = 0.0;
    for (Eigen::Index i = 0; i < p; ++i) total += squared(i, j);
    for (Eigen::Index i = 0; i < p; ++i) column_others(i, j) = total - squared(i, j);
  }
  double row_part = 0.0;
  double column_part = 0.0;
  for (Eigen::Index j = 0; j < k; ++j) {
    for (Eigen::Index i = 0; i < p; ++i) {
      row_part += squared(i, j) * row_others(i, j);
      column_part += squared(i, j) * column_others(i, j);
    }
  }
  criterion_evaluation result;
  result.value = (1.0 - kappa) * row_part / 4.0 + kappa * column_part / 4.0;
  result.gradient = (1.0 - kappa) * loadings.cwiseProduct(row_others) + kappa * loadings.cwiseProduct(column_others);
  return result;
}

}  // namespace tarvona
