// Kaiser normalisation: rotate the loadings' rows scaled to unit length, so
// that variables with small communalities weigh as much as the others, and
// scale the rotated rows back.
#pragma once

#include <Eigen/Dense>

namespace tarvona {

/// The length of every row of `loadings`; a row of zeros counts as length 1,
/// so that it stays zero rather than becoming undefined.
Eigen::VectorXd row_lengths(const Eigen::MatrixXd& loadings);

/// Every row divided by its length.
Eigen::MatrixXd divide_rows(const Eigen::MatrixXd& loadings, const Eigen::VectorXd& lengths);

/// Every row multiplied by its length.
Eigen::MatrixXd multiply_rows(const Eigen::MatrixXd& loadings, const Eigen::VectorXd& lengths);

}  // namespace tarvona
