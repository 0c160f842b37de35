/*
 * Evaluates varimax at some loadings. The squared loadings are centred by their column means, the
 * value is minus a quarter of the summed squares of those centred values, and the gradient is the
 * loadings times the centred squares, elementwise, negated.
 */
#include "factor_rotation/varimax_criterion.h"

namespace tarvona {

criterion_evaluation varimax_criterion(const Eigen::MatrixXd& loadings) {
  const Eigen::Index p = loadings.rows();
  const Eigen::Index k = loadings.cols();
  Eigen::MatrixXd centred = loadings.array().square().matrix();
  for (Eigen::Index j = 0; j < k; ++j) {
    double column = 0.0;
    for (Eigen::Index i = 0; i < p; ++i) column += centred(i, j);
    const double mean = column / static_cast<double>(p);
    for (Eigen::Index i = 0; i < p; ++i) centred(i, j) -= mean;
  }
  double total = 0.0;
  for (Eigen::Index j = 0; j < k; ++j) {
    for (Eigen::Index i = 0; i < p; ++i) total += centred(i, j) * centred(i, j);
  }
  criterion_evaluation result;
  result.value = -total / 4.0;
  // The mean's own derivative drops out because each centred column sums to zero, which leaves -L
  // times the centred squares.
  result.gradient = -loadings.cwiseProduct(centred);
  return result;
}

}  // namespace tarvona
