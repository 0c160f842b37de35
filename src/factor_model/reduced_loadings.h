// Loadings of the leading factors of a reduced correlation matrix (R with
// communalities, or R minus uniquenesses, on its diagonal): the eigenvectors
// of its K largest eigenvalues, scaled by their square roots (0 for a
// negative eigenvalue). Every fit takes its loadings this way.
#pragma once

#include <Eigen/Dense>

namespace tarvona {

/// Eigenvalues (largest first) and their eigenvectors in the same order.
struct descending_eigen {
  Eigen::VectorXd values;
  Eigen::MatrixXd vectors;
};

/// The full decomposition of a symmetric matrix, largest eigenvalue first.
descending_eigen decompose_descending(const Eigen::MatrixXd& symmetric);

/// Every eigenvalue (largest first) but only the eigenvectors of the
/// `count` largest: the matrix is reduced to tridiagonal form once, its
/// eigenvalues found without vectors, and the leading eigenvectors by
/// inverse iteration on the tridiagonal matrix (Gram-Schmidt within close
/// eigenvalues), carried back by the Householder reflections. A fraction of
/// the work of the full decomposition, which the fits repeat at every step.
descending_eigen leading_eigen(const Eigen::MatrixXd& symmetric, int count);

/// The first `factors` eigenvectors, each scaled by the square root of its
/// eigenvalue (floored at 0).
Eigen::MatrixXd leading_loadings(const descending_eigen& eigen, int factors);

/// Each variable's squared multiple correlation with the others, 1 - 1/(R^-1)_jj;
/// 0 for all when R cannot be inverted.
Eigen::VectorXd squared_multiple_correlations(const Eigen::MatrixXd& r);

}  // namespace tarvona
