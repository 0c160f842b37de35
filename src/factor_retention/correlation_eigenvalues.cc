/*
 * Building blocks of the factor-count rules: eigenvalues largest first, squared multiple
 * correlations from R's inverse, the reduced matrix, the count of leading eigenvalues above a
 * reference, and the default eigenvalue rule.
 */
#include "factor_retention/correlation_eigenvalues.h"

#include "text/number_text.h"

namespace tarvona {

Eigen::VectorXd descending_eigenvalues(const Eigen::MatrixXd& symmetric) {
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(symmetric, Eigen::EigenvaluesOnly);
  // The solver returns the eigenvalues ascending; reversing them puts the largest first.
  return solver.eigenvalues().reverse();
}

bool squared_multiple_correlations(const Eigen::MatrixXd& r, Eigen::VectorXd& smc) {
  Eigen::LLT<Eigen::MatrixXd> cholesky(r);
  if (cholesky.info() != Eigen::Success) return false;
  const Eigen::MatrixXd inverse = cholesky.solve(Eigen::MatrixXd::Identity(r.rows(), r.cols()));
  Eigen::VectorXd result(r.rows());
  for (Eigen::Index j = 0; j < r.rows(); ++j) {
    if (!(inverse(j, j) > 0.0)) return false;
    result(j) = 1.0 - 1.0 / inverse(j, j);
  }
  smc = result;
  return true;
}

Eigen::MatrixXd with_diagonal(const Eigen::MatrixXd& r, const Eigen::VectorXd& diagonal) {
  Eigen::MatrixXd reduced = r;
  reduced.diagonal() = diagonal;
  return reduced;
}

int leading_above(const Eigen::VectorXd& observed, const Eigen::VectorXd& reference) {
  int count = 0;
  while (count < observed.size() && count < reference.size() && observed(count) > reference(count)) ++count;
  return count;
}

int default_rule_count(const Eigen::MatrixXd& r) {
  Eigen::MatrixXd stored = r;
  for (Eigen::Index i = 0; i < r.rows(); ++i) {
    // Each entry goes to six-digit text and back, so the eigenvalues are those of the matrix as
    // stored.
    for (Eigen::Index j = 0; j < r.cols(); ++j) stored(i, j) = to_number(format_general(r(i, j), 6).view());
  }
  const Eigen::VectorXd eigenvalues = descending_eigenvalues(stored);
  int count = 0;
  while (count < eigenvalues.size() && eigenvalues(count) >= 1.0) ++count;
  return count;
}

}  // namespace tarvona
