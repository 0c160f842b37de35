/*
 * Plain loop forms of four matrix kernels: a cyclic Jacobi rotation, a triple-loop product, a
 * Crout LU with scaled pivoting over columns, and an inverse built on that LU. inverse calls
 * lu_decomp once, then calls back_subst for each column of the identity. Its result therefore
 * follows the pivot columns lu_decomp records in index.
 */
#include "matrix/reference_kernels.h"

#include <cmath>

namespace tarvona::reference {

matrix jacobi(matrix& a) {
  const int n = a.nrows();
  matrix v = matrix::identity("I", n);
  const long long pairs = static_cast<long long>(n) * (n - 1) / 2;
  int sweeps = 0;
  long long skipped = 0;
  // Stops after at most 31 sweeps, or once a whole sweep skips every one of the n(n-1)/2 pairs; n
  // = 4 gives 6 pairs.
  while (sweeps <= 30 && skipped < pairs) {
    ++sweeps;
    skipped = 0;
    for (int p = 0; p < n - 1; ++p) {
      for (int q = p + 1; q < n; ++q) {
        // The off-diagonal value is the mean of both triangles, so a slightly asymmetric a is
        // rotated as if it were symmetric.
        double off = (a.at(p, q) + a.at(q, p)) * 0.5;
        double diff = a.at(p, p) - a.at(q, q);
        double root = std::sqrt(4.0 * off * off + diff * diff);
        bool skip = false;
        double c = 0.0;
        double s = 0.0;
        if (root == 0.0) {
          skip = true;
        } else if (diff >= 0.0) {
          // The pair is skipped when 100 times the off-diagonal value vanishes in the rounding of
          // both diagonal entries.
          if (100.0 * std::fabs(off) + std::fabs(a.at(p, p)) == std::fabs(a.at(p, p)) &&
              100.0 * std::fabs(off) + std::fabs(a.at(q, q)) == std::fabs(a.at(q, q))) {
            skip = true;
          } else {
            // The half-angle form is chosen by the sign of diff so that the square root never
            // takes a difference near zero. For off = 1 and diff = 0, root = 2 and c = s =
            // sqrt(0.5).
            c = std::sqrt((root + diff) / (2.0 * root));
            s = off / (root * c);
          }
        } else {
          s = std::sqrt((root - diff) / (2.0 * root));
          if (off < 0.0) s = -s;
          c = off / (root * s);
        }
        // A rotation whose sine is lost against 1 would change nothing, so it counts as skipped.
        if (!skip && std::fabs(s) + 1.0 == 1.0) skip = true;
        if (skip) {
          ++skipped;
          continue;
        }
        // Rows p and q are rotated first, then columns p and q, and v takes the same column
        // rotation.
        for (int k = 0; k < n; ++k) {
          double t = a.at(p, k);
          a.at(p, k) = c * t + s * a.at(q, k);
          a.at(q, k) = -s * t + c * a.at(q, k);
        }
        for (int k = 0; k < n; ++k) {
          double t = a.at(k, p);
          a.at(k, p) = c * t + s * a.at(k, q);
          a.at(k, q) = -s * t + c * a.at(k, q);
          t = v.at(k, p);
          v.at(k, p) = c * t + s * v.at(k, q);
          v.at(k, q) = -s * t + c * v.at(k, q);
        }
      }
    }
  }
  return v;
}

matrix product(const matrix& a, const matrix& b) {
  matrix result(a.nrows(), b.ncols());
  // Row labels are copied from a and column labels from b.
  result.copyrlfrl(a, -1);
  result.copyclfcl(b, -1);
  for (int i = 0; i < a.nrows(); ++i) {
    for (int j = 0; j < b.ncols(); ++j) {
      double sum = 0.0;
      // The sum runs in increasing k, one product at a time, which fixes its rounding.
      for (int k = 0; k < a.ncols(); ++k) sum = sum + a.at(i, k) * b.at(k, j);
      result.at(i, j) = sum;
    }
  }
  return result;
}

matrix lu_decomp(const matrix& input, matrix& index, int& parity) {
  const int n = input.nrows();
  parity = 1;
  matrix a = input;
  // s holds one factor per candidate column in its column 0; its entries are swapped together with
  // the columns.
  matrix s = input.scale();
  for (int i = 0; i < n; ++i) {
    // Entries left of the diagonal in row i are reduced by earlier rows. j starts at 1 because
    // a(i,0) is left as it is.
    for (int j = 1; j < i; ++j) {
      double sum = a.at(i, j);
      for (int k = 0; k < j; ++k) sum = sum - a.at(i, k) * a.at(k, j);
      a.at(i, j) = sum;
    }
    double best = 0.0;
    int p = i;
    for (int j = i; j < n; ++j) {
      if (i > 0) {
        double sum = a.at(i, j);
        for (int k = 0; k < i; ++k) sum = sum - a.at(k, j) * a.at(i, k);
        a.at(i, j) = sum;
      }
      double merit = s.at(j, 0) * std::fabs(a.at(i, j));
      // With >=, the last column of equal merit wins a tie.
      if (merit >= best) {
        best = merit;
        p = j;
      }
    }
    if (p != i) {
      a.swap_columns(p, i);
      parity = -parity;
      double saved = s.at(p, 0);
      s.at(p, 0) = s.at(i, 0);
      s.at(i, 0) = saved;
    }
    // index row i records which column was swapped into place at step i.
    index.at(i, 0) = p;
    if (i != n - 1) {
      // A pivot of magnitude at or below 1e-15 ends the run with a singular matrix error. The last
      // pivot is never divided by, so it is checked after the loop.
      if (std::fabs(a.at(i, i)) <= 1e-15) matrix_error("singular matrix", "");
      double reciprocal = 1.0 / a.at(i, i);
      for (int j = i + 1; j < n; ++j) a.at(i, j) = a.at(i, j) * reciprocal;
    }
  }
  if (std::fabs(a.at(n - 1, n - 1)) <= 1e-15) matrix_error("singular matrix", "");
  return a;
}

matrix inverse(const matrix& a) {
  const int n = a.nrows();
  matrix identity = matrix::identity("I", n);
  matrix index(n, 1);
  matrix b(n, 1);
  int parity = 0;
  matrix lu = lu_decomp(a, index, parity);
  for (int i = 0; i < n; ++i) {
    b.copy_column(identity, i, 0);
    lu.back_subst(index, b);
    identity.copy_column(b, 0, i);
  }
  // Reusing identity works column by column: column i is read before it is overwritten, and later
  // columns are still untouched unit vectors. The result is the transpose of the solved columns.
  return identity.transpose();
}

}  // namespace tarvona::reference
