// Cyclic Jacobi eigen-decomposition of a symmetric matrix, the scaling of
// eigenvectors to loadings, and the trace. The decomposition's layout and
// kernels are in jacobi_sweeper.h and jacobi_kernels.h.
#include <algorithm>
#include <cmath>

#include "matrix/jacobi_queue.h"
#include "matrix/jacobi_sweeper.h"
#include "matrix/matrix.h"

namespace tarvona {

namespace {

// Rotations queued beyond the limit are applied at the end of the current
// p-loop, which bounds the queue's memory for very large matrices.
std::size_t queue_limit = std::size_t{1} << 21;

}  // namespace

std::size_t jacobi_queue_limit() { return queue_limit; }

void set_jacobi_queue_limit(std::size_t rotations) { queue_limit = rotations; }

matrix matrix::jacobi() {
  // Callers pass square matrices; anything else would read past the storage.
  if (nrows_ != ncols_) matrix_error("matrix must be square for jacobi()", "");
  const int n = nrows_;
  matrix v = identity("I", n);
  if (n < 2) return v;
  jacobi_kernels::decompose<jacobi_kernels::native_shape>(values_.data(), n, v);
  return v;
}

void matrix::to_loadings(matrix eigenvalues) {
  const int columns = eigenvalues.nrows_ < 1 ? 0 : std::min(eigenvalues.ncols_, ncols_);
  for (int j = 0; j < columns; ++j) {
    double ss = 0.0;
    for (int i = 0; i < nrows_; ++i) ss = ss + at(i, j) * at(i, j);
    const double factor = std::fabs(eigenvalues.at(0, j)) / ss;
    for (int i = 0; i < nrows_; ++i) {
      const double value = at(i, j);
      const double loading = std::sqrt(value * value * factor);
      at(i, j) = value < 0.0 ? -loading : loading;
    }
  }
}

double matrix::trace() const {
  double sum = 0.0;
  const int n = std::min(nrows_, ncols_);
  for (int i = 0; i < n; ++i) sum = sum + at(i, i);
  return sum;
}

}  // namespace tarvona
