// Label-list copies, single row and column copies and exchanges, and the
// transpose. Labels travel with the data: every operation moves the labels of
// the rows or columns it moves. Every check runs before anything is changed.
#include <algorithm>
#include <string>
#include <utility>

#include "matrix/matrix.h"

namespace tarvona {

namespace {

// Checks in this order: whole-list length match, destination overrun, source
// overrun. An n of 0 or a negative n other than -1 copies nothing.
void copy_labels(std::vector<std::string>& dest, const std::vector<std::string>& src, int n,
                 std::string_view mismatch, std::string_view dest_overrun, std::string_view source_overrun) {
  long long count = n;
  long long dest_size = static_cast<long long>(dest.size());
  long long src_size = static_cast<long long>(src.size());
  if (count == -1) {
    count = dest_size;
    if (src_size != count) matrix_error(mismatch, "");
  }
  if (count > dest_size) matrix_error(dest_overrun, "");
  if (count > src_size) matrix_error(source_overrun, "");
  if (&dest == &src) return;
  for (long long i = 0; i < count; ++i) dest[static_cast<std::size_t>(i)] = src[static_cast<std::size_t>(i)];
}

}  // namespace

void matrix::copyrlfrl(const matrix& src, int n) {
  copy_labels(rowlab_, src.rowlab_, n, "copyrlfrl: n mismatch", "copyrlfrl: n dest overrun",
              "copyrlfrl: n source overrun");
}

void matrix::copyrlfcl(const matrix& src, int n) {
  copy_labels(rowlab_, src.collab_, n, "copyrlfcl: n mismatch", "copyrlfcl: n dest overrun",
              "copyrlfcl: n source overrun");
}

void matrix::copyclfrl(const matrix& src, int n) {
  // The mismatch text is the stored message of this operation, spelling included.
  copy_labels(collab_, src.rowlab_, n, "copyclrrl: n mismatch", "copyclfrl: n dest overrun",
              "copyclfrl: n source overrun");
}

void matrix::copyclfcl(const matrix& src, int n) {
  copy_labels(collab_, src.collab_, n, "copyclfcl: n mismatch", "copyclfcl: n dest overrun",
              "copyclfcl: n source overrun");
}

void matrix::copy_row(const matrix& src, int src_row, int dest_row) {
  if (ncols_ != src.ncols_) matrix_error("number of cols must be equal for copy_row()", "");
  if (dest_row < 0 || dest_row >= nrows_) matrix_error("call to setrowlab with illegal index", "");
  std::string label = src.getrowlab(src_row);
  const double* from = src.row(src_row);
  double* to = row(dest_row);
  if (from != to) {
    for (int j = 0; j < ncols_; ++j) to[j] = from[j];
  }
  rowlab_[static_cast<std::size_t>(dest_row)] = std::move(label);
}

void matrix::copy_column(const matrix& src, int src_col, int dest_col) {
  if (nrows_ != src.nrows_) matrix_error("number of rows must be equal for copy_column()", "");
  if (dest_col < 0 || dest_col >= ncols_) matrix_error("call to setcollab with illegal index", "");
  std::string label = src.getcollab(src_col);
  if (this != &src || src_col != dest_col) {
    for (int i = 0; i < nrows_; ++i) at(i, dest_col) = src.at(i, src_col);
  }
  collab_[static_cast<std::size_t>(dest_col)] = std::move(label);
}

void matrix::swap_columns(int c1, int c2) {
  if (c1 < 0 || c1 >= ncols_ || c2 < 0 || c2 >= ncols_)
    matrix_error("call to setcollab with illegal index", "");
  if (c1 == c2) return;
  for (int i = 0; i < nrows_; ++i) std::swap(at(i, c1), at(i, c2));
  std::swap(collab_[static_cast<std::size_t>(c1)], collab_[static_cast<std::size_t>(c2)]);
}

void matrix::swap_rows(int r1, int r2) {
  if (r1 < 0 || r1 >= nrows_ || r2 < 0 || r2 >= nrows_)
    matrix_error("call to setrowlab with illegal index", "");
  if (r1 == r2) return;
  double* first = row(r1);
  double* second = row(r2);
  for (int j = 0; j < ncols_; ++j) std::swap(first[j], second[j]);
  std::swap(rowlab_[static_cast<std::size_t>(r1)], rowlab_[static_cast<std::size_t>(r2)]);
}

matrix matrix::transpose() const {
  matrix result(ncols_, nrows_);
  result.copyrlfcl(*this, -1);
  result.copyclfrl(*this, -1);
  // Tiles keep both the rows read and the rows written in cache.
  constexpr int tile = 32;
  for (int i0 = 0; i0 < nrows_; i0 += tile) {
    int i1 = std::min(nrows_, i0 + tile);
    for (int j0 = 0; j0 < ncols_; j0 += tile) {
      int j1 = std::min(ncols_, j0 + tile);
      for (int i = i0; i < i1; ++i) {
        const double* from = row(i);
        for (int j = j0; j < j1; ++j) result.at(j, i) = from[j];
      }
    }
  }
  return result;
}

}  // namespace tarvona
