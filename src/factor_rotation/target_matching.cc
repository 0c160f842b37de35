/*
 * Pairs the factors of a solution with those of a target. Tucker congruences are computed between
 * every pattern column and every target column, and each target factor takes the solution factor
 * with the largest absolute congruence. The match is accepted only when every pairing is mutual.
 * The pattern, structure, transformation and phi are then permuted and reflected together, so the
 * solution stays consistent.
 */
#include "factor_rotation/target_matching.h"

#include <cmath>
#include <vector>

namespace tarvona {

namespace {

// The column of row `row` with the largest absolute value (the first of equals).
Eigen::Index largest_in_row(const Eigen::MatrixXd& values, Eigen::Index row) {
  // Starts at column 0 and moves only on a strictly larger magnitude, so ties keep the lowest
  // column.
  Eigen::Index best = 0;
  for (Eigen::Index j = 1; j < values.cols(); ++j)
    if (std::abs(values(row, j)) > std::abs(values(row, best))) best = j;
  return best;
}

}  // namespace

Eigen::MatrixXd factor_congruence(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b) {
  Eigen::MatrixXd congruence(a.cols(), b.cols());
  for (Eigen::Index j = 0; j < a.cols(); ++j) {
    for (Eigen::Index k = 0; k < b.cols(); ++k) {
      double cross = 0.0, squares_a = 0.0, squares_b = 0.0;
      for (Eigen::Index i = 0; i < a.rows(); ++i) {
        cross += a(i, j) * b(i, k);
        squares_a += a(i, j) * a(i, j);
        squares_b += b(i, k) * b(i, k);
      }
      const double scale = std::sqrt(squares_a * squares_b);
      // A column of all zeros gets 0 instead of a division by zero.
      congruence(j, k) = scale > 0.0 ? cross / scale : 0.0;
    }
  }
  return congruence;
}

bool match_to_target(rotation_result& solution, const Eigen::MatrixXd& target) {
  const Eigen::Index k = target.cols();
  if (solution.pattern.rows() != target.rows() || solution.pattern.cols() != k) return false;
  // Rows: the solution's factors; columns: the target's.
  const Eigen::MatrixXd congruence = factor_congruence(solution.pattern, target);
  const Eigen::MatrixXd by_target = congruence.transpose();
  std::vector<Eigen::Index> from(static_cast<std::size_t>(k));
  for (Eigen::Index t = 0; t < k; ++t) {
    const Eigen::Index closest = largest_in_row(by_target, t);
    // If targets 0 and 1 both pick factor 2, factor 2's own closest target is only one of them, so
    // the other target returns false here, before `solution` is touched.
    if (largest_in_row(congruence, closest) != t) return false;
    from[static_cast<std::size_t>(t)] = closest;
  }
  // Mutual closest pairs are distinct, so `from` is a permutation.
  Eigen::VectorXd signs(k);
  for (Eigen::Index t = 0; t < k; ++t)
    signs(t) = congruence(from[static_cast<std::size_t>(t)], t) < 0.0 ? -1.0 : 1.0;
  // A copy is needed because columns are overwritten in place while later columns still read from
  // the old order.
  const rotation_result old = solution;
  for (Eigen::Index t = 0; t < k; ++t) {
    const Eigen::Index f = from[static_cast<std::size_t>(t)];
    solution.pattern.col(t) = signs(t) * old.pattern.col(f);
    solution.structure.col(t) = signs(t) * old.structure.col(f);
    // A transformation of any other width is left as it was.
    if (old.transformation.cols() == k) solution.transformation.col(t) = signs(t) * old.transformation.col(f);
    for (Eigen::Index m = 0; m < k; ++m)
      solution.phi(m, t) = signs(m) * signs(t) * old.phi(from[static_cast<std::size_t>(m)], f);
  }
  return true;
}

}  // namespace tarvona
