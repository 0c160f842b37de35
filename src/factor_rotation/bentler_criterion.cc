/*
 * Evaluates Bentler's criterion from one Cholesky factorisation of M: its diagonal gives log det M
 * and solving against the identity gives the inverse of M.
 */
#include "factor_rotation/bentler_criterion.h"

#include <cmath>
#include <limits>

#include "factor_rotation/ordered_products.h"

namespace tarvona {

criterion_evaluation bentler_criterion(const Eigen::MatrixXd& loadings) {
  const Eigen::Index k = loadings.cols();
  const Eigen::MatrixXd squared = loadings.array().square().matrix();
  const Eigen::MatrixXd m = ordered_transposed_product(squared, squared);
  criterion_evaluation result;
  const Eigen::LLT<Eigen::MatrixXd> cholesky(m);
  // A failed factorisation or a non-positive diagonal entry gives an infinite value, which both
  // gradient projection engines refuse to step into.
  if (cholesky.info() != Eigen::Success || !(m.diagonal().minCoeff() > 0.0)) {
    result.value = std::numeric_limits<double>::infinity();
    result.gradient = Eigen::MatrixXd::Zero(loadings.rows(), k);
    return result;
  }
  double log_ratio = 0.0;
  for (Eigen::Index j = 0; j < k; ++j) {
    // log det M is twice the summed log diagonal of the Cholesky factor.
    log_ratio += 2.0 * std::log(cholesky.matrixLLT()(j, j)) - std::log(m(j, j));
  }
  Eigen::MatrixXd difference = cholesky.solve(Eigen::MatrixXd::Identity(k, k));
  for (Eigen::Index j = 0; j < k; ++j) difference(j, j) -= 1.0 / m(j, j);
  result.value = -log_ratio / 4.0;
  result.gradient = -loadings.cwiseProduct(ordered_product(squared, difference));
  return result;
}

}  // namespace tarvona
