// Sorting a factor pattern: rows grouped by the column of their largest
// absolute value, groups in column order, rows within a group in descending
// order of their value in that column, the first row of every group marked
// by bit 7 of its label's first byte (the group-break marker).
#include <cmath>
#include <string>
#include <utility>

#include "matrix/matrix.h"

namespace tarvona {

int matrix::maxabs_col(int row_index) const {
  const double* values = row(row_index);
  double best = 0.0;
  int index = 0;
  for (int j = 0; j < ncols_; ++j) {
    // Strict: among equal absolute values the first column wins.
    if (std::fabs(best) < std::fabs(values[j])) {
      best = values[j];
      index = j;
    }
  }
  return index;
}

// Quicksort with the middle element as pivot. The order it leaves equal keys
// in is part of the program's output, so this exact procedure is kept rather
// than a library sort. Every pass moves i up and j down by at least one, so
// it ends even on NaN keys. The two parts are disjoint, so sorting the
// smaller one by recursion and the larger one in the loop gives the same
// order as sorting them in turn, with a stack depth bounded by log2(n).
void matrix::sort_index(std::vector<int>& list, int lo, int hi, int col) const {
  auto key = [&](int k) { return at(list[static_cast<std::size_t>(k)], col); };
  while (lo < hi) {
    const double pivot = key(lo + (hi - lo) / 2);
    int i = lo;
    int j = hi;
    while (i <= j) {
      while (key(i) < pivot && i < hi) ++i;
      while (pivot < key(j) && j > lo) --j;
      if (i <= j) {
        std::swap(list[static_cast<std::size_t>(i)], list[static_cast<std::size_t>(j)]);
        ++i;
        --j;
      }
    }
    if (j - lo < hi - i) {
      if (lo < j) sort_index(list, lo, j, col);
      lo = i;
    } else {
      if (i < hi) sort_index(list, i, hi, col);
      hi = j;
    }
  }
}

matrix matrix::sort_pattern() const {
  matrix result(nrows_, ncols_);
  result.copyclfcl(*this, -1);
  std::vector<int> columns(static_cast<std::size_t>(nrows_));
  for (int r = 0; r < nrows_; ++r) columns[static_cast<std::size_t>(r)] = maxabs_col(r);
  std::vector<int> list(static_cast<std::size_t>(nrows_));
  int out = 0;
  for (int c = 0; c < ncols_; ++c) {
    int count = 0;
    for (int r = 0; r < nrows_; ++r) {
      if (columns[static_cast<std::size_t>(r)] == c) list[static_cast<std::size_t>(count++)] = r;
    }
    if (count == 0) continue;
    const int last = count - 1;
    sort_index(list, 0, last, c);
    for (int k = last; k >= 0; --k) {
      result.copy_row(*this, list[static_cast<std::size_t>(k)], out);
      if (k == last) {
        std::string label = result.getrowlab(out);
        // An empty label has no byte to carry the marker.
        if (!label.empty()) {
          label[0] = static_cast<char>(static_cast<unsigned char>(label[0]) | 0x80);
          result.setrowlab(out, label);
        }
      }
      ++out;
    }
  }
  return result;
}

}  // namespace tarvona
