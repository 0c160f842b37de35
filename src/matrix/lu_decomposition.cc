// LU decomposition with implicit (scaled) partial pivoting in Crout's
// arrangement, worked on the columns: in the matrix's own layout it
// decomposes the transposed matrix, exchanging columns. back_subst solves the
// transposed system; inverse transposes the collected solutions back.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "matrix/matrix.h"

namespace tarvona {

namespace {

constexpr double singular_threshold = 1e-15;

// A pivot is acceptable only when its size is above the threshold; written
// as a negated comparison so that a NaN pivot is refused as well.
bool acceptable_pivot(double pivot) { return std::fabs(pivot) > singular_threshold; }

// The pivot row stored in row i of an index vector, checked so that a damaged
// vector can never index outside the matrix.
int pivot_row(const matrix& index, int i, int n) {
  double stored = index.at(i, 0);
  if (!(stored >= 0.0 && stored < static_cast<double>(n)))
    matrix_error("bad index vect passed to back_subst", "");
  return static_cast<int>(stored);
}

}  // namespace

matrix matrix::scale() const {
  if (nrows_ <= 0 || ncols_ <= 0) matrix_error("bad matrix size for scale()", "");
  if (nrows_ != ncols_) matrix_error("matrix must be square for scale()", "");
  std::vector<double> big(static_cast<std::size_t>(ncols_), 0.0);
  for (int i = 0; i < nrows_; ++i) {
    const double* values = row(i);
    for (int j = 0; j < ncols_; ++j) {
      double size = std::fabs(values[j]);
      if (size > big[static_cast<std::size_t>(j)]) big[static_cast<std::size_t>(j)] = size;
    }
  }
  matrix result(ncols_, 1);
  for (int j = 0; j < ncols_; ++j) {
    if (big[static_cast<std::size_t>(j)] == 0.0) matrix_error("singular matrix in scale", "");
    result.at(j, 0) = 1.0 / big[static_cast<std::size_t>(j)];
  }
  return result;
}

// Row i of the result is finished at step i. Every entry a[i][j] receives its
// products a[i][k] * a[k][j] one at a time for k in increasing order, exactly
// as the column-by-column formulation subtracts them; running k outside j
// lets each subtraction sweep a contiguous stretch of the row.
matrix matrix::lu_decomp(matrix& index, int& parity) const {
  if (nrows_ != ncols_) matrix_error("matrix must be square to LU decompose", "");
  const int n = nrows_;
  matrix scales = scale();
  if (index.nrows_ != n || index.ncols_ < 1) matrix_error("wrong size index vect passed to lu_decomp", "");
  parity = 1;
  matrix a = *this;
  for (int i = 0; i < n; ++i) {
    double* current = a.row(i);
    for (int k = 0; k < i; ++k) {
      const double factor = current[k];
      const double* earlier = a.row(k);
      for (int j = k + 1; j < n; ++j) current[j] = current[j] - factor * earlier[j];
    }
    double best = 0.0;
    int pivot = i;
    for (int j = i; j < n; ++j) {
      double merit = scales.at(j, 0) * std::fabs(current[j]);
      // Not strict: among equal merits the last column wins.
      if (merit >= best) {
        best = merit;
        pivot = j;
      }
    }
    if (pivot != i) {
      a.swap_columns(pivot, i);
      parity = -parity;
      std::swap(scales.at(pivot, 0), scales.at(i, 0));
    }
    index.at(i, 0) = pivot;
    if (i != n - 1) {
      if (!acceptable_pivot(current[i])) matrix_error("singular matrix", "");
      const double reciprocal = 1.0 / current[i];
      for (int j = i + 1; j < n; ++j) current[j] = current[j] * reciprocal;
    }
  }
  if (!acceptable_pivot(a.at(n - 1, n - 1))) matrix_error("singular matrix", "");
  return a;
}

void matrix::back_subst(const matrix& index, matrix& b) const {
  if (nrows_ != ncols_) matrix_error("nonsquare lu_decomp matrix in back_subst", "");
  const int n = nrows_;
  if (b.nrows_ != n || b.ncols_ < 1) matrix_error("wrong size B passed to back_subst", "");
  if (index.nrows_ != n || index.ncols_ < 1) matrix_error("wrong size index vect passed to back_subst", "");
  for (int i = 0; i < n; ++i) pivot_row(index, i, n);
  for (int i = 0; i < n; ++i) {
    int p = pivot_row(index, i, n);
    double sum = b.at(p, 0);
    b.at(p, 0) = b.at(i, 0);
    for (int j = 0; j < i; ++j) sum = sum - at(j, i) * b.at(j, 0);
    b.at(i, 0) = sum;
  }
  for (int i = n - 1; i >= 0; --i) {
    double sum = b.at(i, 0);
    for (int j = i + 1; j < n; ++j) sum = sum - at(j, i) * b.at(j, 0);
    b.at(i, 0) = sum / at(i, i);
  }
}

// Solves for all n unit vectors at once: row r of `solutions` holds entry r of
// every right-hand side, so each substitution step is one sweep along a row,
// and each right-hand side still sees exactly the operations of back_subst.
// The solutions are collected as columns, so the transpose of that matrix is
// the inverse; its labels come from the identity it starts as.
matrix matrix::inverse() const {
  if (nrows_ != ncols_) matrix_error("matrix must be square for inverse()", "");
  const int n = nrows_;
  matrix solutions = identity("I", n);
  matrix index(n, 1);
  int parity = 0;
  matrix lu = lu_decomp(index, parity);
  // Column i of the decomposition, above and below the diagonal, as a row.
  matrix lu_columns = lu.transpose();
  // Strips of right-hand sides small enough to stay in cache.
  constexpr int strip = 64;
  for (int c0 = 0; c0 < n; c0 += strip) {
    const int width = std::min(n, c0 + strip) - c0;
    std::vector<double> sum(static_cast<std::size_t>(width));
    for (int i = 0; i < n; ++i) {
      int p = pivot_row(index, i, n);
      double* pivot = solutions.row(p) + c0;
      const double* current = solutions.row(i) + c0;
      for (int c = 0; c < width; ++c) sum[static_cast<std::size_t>(c)] = pivot[c];
      for (int c = 0; c < width; ++c) pivot[c] = current[c];
      const double* factors = lu_columns.row(i);
      for (int j = 0; j < i; ++j) {
        const double factor = factors[j];
        const double* earlier = solutions.row(j) + c0;
        for (int c = 0; c < width; ++c) sum[static_cast<std::size_t>(c)] -= factor * earlier[c];
      }
      double* target = solutions.row(i) + c0;
      for (int c = 0; c < width; ++c) target[c] = sum[static_cast<std::size_t>(c)];
    }
    for (int i = n - 1; i >= 0; --i) {
      double* target = solutions.row(i) + c0;
      for (int c = 0; c < width; ++c) sum[static_cast<std::size_t>(c)] = target[c];
      const double* factors = lu_columns.row(i);
      for (int j = i + 1; j < n; ++j) {
        const double factor = factors[j];
        const double* later = solutions.row(j) + c0;
        for (int c = 0; c < width; ++c) sum[static_cast<std::size_t>(c)] -= factor * later[c];
      }
      const double diagonal = lu.at(i, i);
      for (int c = 0; c < width; ++c) target[c] = sum[static_cast<std::size_t>(c)] / diagonal;
    }
  }
  return solutions.transpose();
}

double matrix::determinant() const {
  if (nrows_ != ncols_) matrix_error("matrix must be square for determinant()", "");
  matrix index(nrows_, 1);
  int parity = 0;
  matrix lu = lu_decomp(index, parity);
  double result = static_cast<double>(parity);
  for (int i = 0; i < nrows_; ++i) result = result * lu.at(i, i);
  return result;
}

}  // namespace tarvona
