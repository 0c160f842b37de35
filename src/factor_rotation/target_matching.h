// Matching the factors of one solution to those of another (a bootstrap
// replicate to the solution of the whole sample): factors come out of a
// rotation in any order and with either sign, so before two solutions'
// loadings are compared their factors are paired by Tucker's congruence
// coefficient and reflected to agree.
#pragma once

#include <Eigen/Dense>

#include "factor_rotation/rotation_result.h"

namespace tarvona {

/// Tucker's congruence of every column of `a` (rows) with every column of
/// `b` (columns): a_j' b_k / sqrt(a_j' a_j b_k' b_k); 0 for an empty column.
Eigen::MatrixXd factor_congruence(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b);

/// Reorders and reflects the factors of `solution` (pattern, phi, structure
/// and transformation together) so that factor k is the one whose pattern
/// column is most congruent, in absolute value, with column k of `target`,
/// signed so that the congruence is positive. The pairing must be mutual:
/// each target factor's closest factor has that target factor as its own
/// closest. Returns false, leaving `solution` as it was, when it is not
/// (the solution cannot be aligned) or when the shapes differ.
bool match_to_target(rotation_result& solution, const Eigen::MatrixXd& target);

}  // namespace tarvona
