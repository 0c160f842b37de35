#include "factor_model/reduced_loadings.h"

#include <algorithm>
#include <cmath>

namespace tarvona {

descending_eigen decompose_descending(const Eigen::MatrixXd& symmetric) {
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(symmetric);
  return {solver.eigenvalues().reverse(), solver.eigenvectors().rowwise().reverse()};
}

Eigen::MatrixXd leading_loadings(const descending_eigen& eigen, int factors) {
  Eigen::MatrixXd loadings = eigen.vectors.leftCols(factors);
  for (int k = 0; k < factors; ++k) loadings.col(k) *= std::sqrt(std::max(eigen.values(k), 0.0));
  return loadings;
}

Eigen::VectorXd squared_multiple_correlations(const Eigen::MatrixXd& r) {
  const Eigen::Index p = r.rows();
  Eigen::LLT<Eigen::MatrixXd> cholesky(r);
  if (cholesky.info() != Eigen::Success) return Eigen::VectorXd::Zero(p);
  const Eigen::MatrixXd inverse = cholesky.solve(Eigen::MatrixXd::Identity(p, p));
  Eigen::VectorXd smc(p);
  for (Eigen::Index j = 0; j < p; ++j) smc(j) = inverse(j, j) > 0.0 ? 1.0 - 1.0 / inverse(j, j) : 0.0;
  return smc;
}

}  // namespace tarvona
