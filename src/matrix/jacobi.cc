// Cyclic Jacobi eigen-decomposition of a symmetric matrix, the scaling of
// eigenvectors to loadings, and the trace.
#include <algorithm>
#include <cmath>

#include "matrix/matrix.h"

namespace tarvona {

matrix matrix::jacobi() {
  const int n = nrows_;
  matrix v = identity("I", n);
  const long long pairs = static_cast<long long>(n) * (n - 1) / 2;
  int sweeps = 0;
  long long skipped = 0;
  while (sweeps <= 30 && skipped < pairs) {
    ++sweeps;
    skipped = 0;
    for (int p = 0; p < n - 1; ++p) {
      for (int q = p + 1; q < n; ++q) {
        const double off = (at(p, q) + at(q, p)) * 0.5;
        const double diff = at(p, p) - at(q, q);
        const double root = std::sqrt(4.0 * off * off + diff * diff);
        bool skip = false;
        double c = 0.0;
        double s = 0.0;
        if (root == 0.0) {
          skip = true;
        } else if (diff >= 0.0) {
          if (100.0 * std::fabs(off) + std::fabs(at(p, p)) == std::fabs(at(p, p)) &&
              100.0 * std::fabs(off) + std::fabs(at(q, q)) == std::fabs(at(q, q))) {
            skip = true;
          } else {
            c = std::sqrt((root + diff) / (2.0 * root));
            s = off / (root * c);
          }
        } else {
          s = std::sqrt((root - diff) / (2.0 * root));
          if (off < 0.0) s = -s;
          c = off / (root * s);
        }
        if (!skip && std::fabs(s) + 1.0 == 1.0) skip = true;
        if (skip) {
          ++skipped;
          continue;
        }
        for (int k = 0; k < n; ++k) {
          const double t = at(p, k);
          at(p, k) = c * t + s * at(q, k);
          at(q, k) = -s * t + c * at(q, k);
        }
        for (int k = 0; k < n; ++k) {
          double t = at(k, p);
          at(k, p) = c * t + s * at(k, q);
          at(k, q) = -s * t + c * at(k, q);
          t = v.at(k, p);
          v.at(k, p) = c * t + s * v.at(k, q);
          v.at(k, q) = -s * t + c * v.at(k, q);
        }
      }
    }
  }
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
