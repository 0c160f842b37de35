/*
 * Supplies the three steps of Kaiser normalisation: row_lengths on the unrotated loadings,
 * divide_rows before rotating, and multiply_rows with the same lengths afterwards.
 */
#include "factor_rotation/kaiser_normalization.h"

#include <cmath>

namespace tarvona {

Eigen::VectorXd row_lengths(const Eigen::MatrixXd& loadings) {
  Eigen::VectorXd lengths(loadings.rows());
  for (Eigen::Index i = 0; i < loadings.rows(); ++i) {
    const double length = std::sqrt(loadings.row(i).squaredNorm());
    lengths(i) = length > 0.0 ? length : 1.0;
  }
  return lengths;
}

Eigen::MatrixXd divide_rows(const Eigen::MatrixXd& loadings, const Eigen::VectorXd& lengths) {
  Eigen::MatrixXd result = loadings;
  // lengths needs one entry per row; lengths taken from row_lengths are never zero.
  for (Eigen::Index i = 0; i < result.rows(); ++i) result.row(i) /= lengths(i);
  return result;
}

Eigen::MatrixXd multiply_rows(const Eigen::MatrixXd& loadings, const Eigen::VectorXd& lengths) {
  Eigen::MatrixXd result = loadings;
  for (Eigen::Index i = 0; i < result.rows(); ++i) result.row(i) *= lengths(i);
  return result;
}

}  // namespace tarvona
