// Eigenvalues of a correlation matrix and of its reduced form (squared
// multiple correlations on the diagonal): what the factor-count rules
// compare, for the data and for every simulated matrix alike.
#pragma once

#include <Eigen/Dense>

namespace tarvona {

/// Eigenvalues of a symmetric matrix, largest first (values only).
Eigen::VectorXd descending_eigenvalues(const Eigen::MatrixXd& symmetric);

/// Each variable's squared multiple correlation with all the others,
/// 1 - 1 / (R^-1)_jj; false (and `smc` untouched) when R is not positive
/// definite, so that R^-1 cannot be formed.
bool squared_multiple_correlations(const Eigen::MatrixXd& r, Eigen::VectorXd& smc);

/// R with `diagonal` in place of its ones.
Eigen::MatrixXd with_diagonal(const Eigen::MatrixXd& r, const Eigen::VectorXd& diagonal);

/// How many leading entries of `observed` are above the entries of
/// `reference` at the same places; the count stops at the first that is not.
int leading_above(const Eigen::VectorXd& observed, const Eigen::VectorXd& reference);

/// The number of factors tarvona keeps by default: the leading eigenvalues of
/// at least 1.0, taken from R as the .cor file holds it (6 significant
/// digits), since that is what the program decomposes.
int default_rule_count(const Eigen::MatrixXd& r);

}  // namespace tarvona
