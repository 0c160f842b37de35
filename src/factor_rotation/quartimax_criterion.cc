/*
 * Evaluates quartimax at some loadings. The value is minus a quarter of the summed fourth powers,
 * and the gradient, its derivative, is minus the loadings cubed elementwise.
 */
#include "factor_rotation/quartimax_criterion.h"

namespace tarvona {

criterion_evaluation quartimax_criterion(const Eigen::MatrixXd& loadings) {
  const Eigen::MatrixXd squared = loadings.array().square().matrix();
  double total = 0.0;
  for (Eigen::Index j = 0; j < loadings.cols(); ++j) {
    for (Eigen::Index i = 0; i < loadings.rows(); ++i) total += squared(i, j) * squared(i, j);
  }
  criterion_evaluation result;
  result.value = -total / 4.0;
  result.gradient = -loadings.cwiseProduct(squared);
  return result;
}

}  // namespace tarvona
