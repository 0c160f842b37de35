/*
 * Eigen-decompositions of symmetric matrices, ordered largest first, and the loadings and SMCs
 * built from them. decompose_descending reorders a full solve. For three or more rows,
 * leading_eigen reduces the matrix once to tridiagonal form and takes every eigenvalue without
 * vectors. It finds only the leading vectors by inverse iteration through
 * shifted_tridiagonal_solve, then maps them back with the reduction's Q. leading_loadings scales
 * those vectors by root eigenvalues.
 */
#include "factor_model/reduced_loadings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tarvona {

descending_eigen decompose_descending(const Eigen::MatrixXd& symmetric) {
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(symmetric);
  // The solver returns ascending order; flipping both the values and the column order keeps each
  // vector beside its eigenvalue.
  return {solver.eigenvalues().reverse(), solver.eigenvectors().rowwise().reverse()};
}

namespace {

// Solves (T - shift I) x = b in place for a symmetric tridiagonal T
// (diagonal d, off-diagonal e) by Gaussian elimination with partial
// pivoting; a pivot of 0 is replaced by `tiny`, as inverse iteration wants.
void shifted_tridiagonal_solve(const Eigen::VectorXd& d, const Eigen::VectorXd& e, double shift, double tiny,
                               Eigen::VectorXd& b) {
  const Eigen::Index n = d.size();
  std::vector<double> u0(static_cast<std::size_t>(n)), u1(static_cast<std::size_t>(n), 0.0),
      u2(static_cast<std::size_t>(n), 0.0), multiplier(static_cast<std::size_t>(n), 0.0);
  std::vector<char> swapped(static_cast<std::size_t>(n), 0);
  // The current pivot row held as its diagonal and first two superdiagonal entries; a row swap
  // gives the upper factor a second superdiagonal, stored in u2.
  double diagonal = d(0) - shift;
  double first = n > 1 ? e(0) : 0.0;
  double second = 0.0;
  for (Eigen::Index k = 0; k + 1 < n; ++k) {
    const std::size_t at = static_cast<std::size_t>(k);
    const double below = e(k);
    const double next_diagonal = d(k + 1) - shift;
    const double next_first = k + 2 < n ? e(k + 1) : 0.0;
    // Partial pivoting: when the entry below is larger it becomes the pivot, so every multiplier
    // is at most 1 in magnitude.
    if (std::abs(below) > std::abs(diagonal)) {
      swapped[at] = 1;
      const double m = diagonal / below;
      u0[at] = below;
      u1[at] = next_diagonal;
      u2[at] = next_first;
      multiplier[at] = m;
      diagonal = first - m * next_diagonal;
      first = second - m * next_first;
    } else {
      if (diagonal == 0.0) diagonal = tiny;
      const double m = below / diagonal;
      u0[at] = diagonal;
      u1[at] = first;
      u2[at] = second;
      multiplier[at] = m;
      diagonal = next_diagonal - m * first;
      first = next_first - m * second;
    }
    second = 0.0;
  }
  // The last pivot gets the same zero guard as the others, so back substitution never divides by
  // 0.
  u0[static_cast<std::size_t>(n - 1)] = diagonal == 0.0 ? tiny : diagonal;
  // Forward pass: replays the swaps and multipliers on b in the order the elimination made them.
  for (Eigen::Index k = 0; k + 1 < n; ++k) {
    const std::size_t at = static_cast<std::size_t>(k);
    if (swapped[at]) std::swap(b(k), b(k + 1));
    b(k + 1) -= multiplier[at] * b(k);
  }
  // Back substitution through the upper factor with up to two superdiagonals.
  for (Eigen::Index k = n - 1; k >= 0; --k) {
    const std::size_t at = static_cast<std::size_t>(k);
    double sum = b(k);
    if (k + 1 < n) sum -= u1[at] * b(k + 1);
    if (k + 2 < n) sum -= u2[at] * b(k + 2);
    b(k) = sum / u0[at];
  }
}

}  // namespace

descending_eigen leading_eigen(const Eigen::MatrixXd& symmetric, int count) {
  const Eigen::Index p = symmetric.rows();
  // For a 1x1 or 2x2 matrix the full decomposition is cheap; its vectors are cut to `count`
  // columns.
  if (p < 3) {
    descending_eigen full = decompose_descending(symmetric);
    full.vectors.conservativeResize(p, count);
    return full;
  }
  Eigen::Tridiagonalization<Eigen::MatrixXd> reduction(symmetric);
  const Eigen::VectorXd d = reduction.diagonal();
  const Eigen::VectorXd e = reduction.subDiagonal();
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> values;
  values.computeFromTridiagonal(d, e, Eigen::EigenvaluesOnly);
  descending_eigen result{values.eigenvalues().reverse(), Eigen::MatrixXd(p, count)};

  // The infinity norm of the tridiagonal matrix (largest absolute row sum), floored at the
  // smallest positive double so that tiny is never 0, even for a zero matrix.
  double norm = 0.0;
  for (Eigen::Index i = 0; i < p; ++i)
    norm = std::max(norm,
                    std::abs(d(i)) + (i > 0 ? std::abs(e(i - 1)) : 0.0) + (i + 1 < p ? std::abs(e(i)) : 0.0));
  norm = std::max(norm, std::numeric_limits<double>::min());
  const double epsilon = std::numeric_limits<double>::epsilon();
  const double tiny = epsilon * norm;
  Eigen::MatrixXd vectors(p, count);
  double shift = 0.0;
  Eigen::Index cluster_start = 0;
  for (int k = 0; k < count; ++k) {
    double next = result.values(k);
    // Eigenvalues closer than this belong to one cluster, whose vectors are
    // kept orthogonal; equal ones are pulled apart a little, as LAPACK's
    // dstein does, so that the iterations do not find the same vector.
    if (k > 0 && shift - next > 1e-3 * norm) cluster_start = k;
    // For example with norm 1, two equal eigenvalues 0.7 get shifts 0.7 and 0.7 - 10 tiny, about
    // 0.7 - 2.2e-15.
    if (k > 0 && shift - next < 10.0 * tiny) next = shift - 10.0 * tiny;
    shift = next;
    Eigen::VectorXd x(p);
    // A start of plain arithmetic (no library function), so that every
    // machine iterates from the same bits.
    for (Eigen::Index i = 0; i < p; ++i) x(i) = 1.0 + 0.125 * static_cast<double>((i * (k + 3) + 1) % 7);
    // Each solve multiplies the component along the eigenvector nearest the shift by 1/(theta -
    // shift), which is huge there, so four passes suffice from a generic start.
    for (int step = 0; step < 4; ++step) {
      shifted_tridiagonal_solve(d, e, shift, tiny, x);
      // Only vectors from the same cluster are projected out; vectors of eigenvalues further apart
      // are left as the iteration gives them.
      for (Eigen::Index j = cluster_start; j < k; ++j) x -= vectors.col(j).dot(x) * vectors.col(j);
      x /= x.norm();
    }
    vectors.col(k) = x;
  }
  // Q carries the tridiagonal eigenvectors back to eigenvectors of the input matrix.
  result.vectors = reduction.matrixQ() * vectors;
  return result;
}

Eigen::MatrixXd leading_loadings(const descending_eigen& eigen, int factors) {
  Eigen::MatrixXd loadings = eigen.vectors.leftCols(factors);
  for (int k = 0; k < factors; ++k) loadings.col(k) *= std::sqrt(std::max(eigen.values(k), 0.0));
  return loadings;
}

Eigen::VectorXd squared_multiple_correlations(const Eigen::MatrixXd& r) {
  const Eigen::Index p = r.rows();
  Eigen::LLT<Eigen::MatrixXd> cholesky(r);
  // Cholesky fails for a matrix that is not positive definite; every SMC is then 0.
  if (cholesky.info() != Eigen::Success) return Eigen::VectorXd::Zero(p);
  const Eigen::MatrixXd inverse = cholesky.solve(Eigen::MatrixXd::Identity(p, p));
  Eigen::VectorXd smc(p);
  // For example (R^-1)_jj = 4 gives 1 - 0.25 = 0.75; a diagonal entry at or below 0 gives 0.
  for (Eigen::Index j = 0; j < p; ++j) smc(j) = inverse(j, j) > 0.0 ? 1.0 - 1.0 / inverse(j, j) : 0.0;
  return smc;
}

}  // namespace tarvona
