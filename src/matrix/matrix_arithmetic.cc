// Element-wise and matrix arithmetic. Results are new matrices with the
// labels of the left operand (the product: rows of the left, columns of the
// right operand).
#include <algorithm>

#include "matrix/matrix.h"

namespace tarvona {

namespace {

matrix labelled_like(const matrix& a) {
  matrix result(a.nrows(), a.ncols());
  result.copyrlfrl(a, -1);
  result.copyclfcl(a, -1);
  return result;
}

template <typename Operation>
matrix elementwise(const matrix& a, Operation operation) {
  matrix result = labelled_like(a);
  for (int i = 0; i < a.nrows(); ++i) {
    const double* from = a.row(i);
    double* to = result.row(i);
    for (int j = 0; j < a.ncols(); ++j) to[j] = operation(from[j], j, i);
  }
  return result;
}

}  // namespace

matrix matrix::operator+(const matrix& b) const {
  if (nrows_ != b.nrows_ || ncols_ != b.ncols_) matrix_error("must have equal dimensions for addition", "");
  return elementwise(*this, [&b](double x, int j, int i) { return x + b.at(i, j); });
}

matrix matrix::operator-(const matrix& b) const {
  if (nrows_ != b.nrows_ || ncols_ != b.ncols_)
    matrix_error("must have equal dimensions for subtraction", "");
  return elementwise(*this, [&b](double x, int j, int i) { return x - b.at(i, j); });
}

matrix matrix::operator*(double x) const {
  return elementwise(*this, [x](double v, int, int) { return v * x; });
}

matrix matrix::operator+(double x) const {
  return elementwise(*this, [x](double v, int, int) { return v + x; });
}

matrix matrix::operator-(double x) const {
  return elementwise(*this, [x](double v, int, int) { return v - x; });
}

matrix matrix::operator-() const {
  return elementwise(*this, [](double v, int, int) { return -v; });
}

// Every entry is a running sum from 0.0 adding A[i][k] * B[k][j] for k in
// increasing order. The loops run k outside j so that each step adds one
// product to a whole strip of entries at once; every entry still receives
// its products in the same order, so the bits equal the plain triple loop.
// Strips of rows of A share each strip of B while it sits in cache.
matrix matrix::operator*(const matrix& b) const {
  if (ncols_ != b.nrows_) matrix_error("matrices not conformable for multiplication", "");
  matrix result(nrows_, b.ncols_);
  result.copyrlfrl(*this, -1);
  result.copyclfcl(b, -1);
  constexpr int row_strip = 8;
  constexpr int column_strip = 64;
  const int inner = ncols_;
  for (int i0 = 0; i0 < nrows_; i0 += row_strip) {
    const int i1 = std::min(nrows_, i0 + row_strip);
    for (int j0 = 0; j0 < b.ncols_; j0 += column_strip) {
      const int width = std::min(b.ncols_, j0 + column_strip) - j0;
      for (int k = 0; k < inner; ++k) {
        const double* from = b.row(k) + j0;
        for (int i = i0; i < i1; ++i) {
          const double factor = at(i, k);
          double* sum = result.row(i) + j0;
          for (int j = 0; j < width; ++j) sum[j] = sum[j] + factor * from[j];
        }
      }
    }
  }
  return result;
}

}  // namespace tarvona
