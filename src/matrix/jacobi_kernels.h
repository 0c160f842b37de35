// The arithmetic kernels of the Jacobi decomposition. Each applies plane
// rotations exactly as the plain method writes them, element by element
// (c * t + s * u and -s * t + c * u, no contraction), and only changes which
// elements are worked together and where they sit in memory.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tarvona::jacobi_kernels {

// The rotation of one pair (p, q).
struct column_rotation {
  int p;
  int q;
  double c;
  double s;
};

// Eight doubles handled as one value: the lanes are independent and each
// lane's arithmetic is the scalar arithmetic, so results keep every bit on
// any vector width (GCC and Clang lower it to what the target has). The
// helpers that pass it by value are internal, so the ABI note that compilers
// give for targets without 512-bit vectors does not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double lanes8 __attribute__((vector_size(64)));
typedef std::int64_t lane_mask __attribute__((vector_size(64)));
constexpr int lane_count = 8;

inline lanes8 load_lanes(const double* from) {
  lanes8 value;
  std::memcpy(&value, from, sizeof value);
  return value;
}

inline void store_lanes(double* to, const lanes8& value) { std::memcpy(to, &value, sizeof value); }

// Transposes the 8 x 8 block held in m[0..7] (row i in m[i]); its own inverse.
[[gnu::always_inline]] inline void transpose8(lanes8* m) {
  lanes8 t[8];
  for (int i = 0; i < 8; i += 2) {
    t[i] = __builtin_shufflevector(m[i], m[i + 1], 0, 8, 2, 10, 4, 12, 6, 14);
    t[i + 1] = __builtin_shufflevector(m[i], m[i + 1], 1, 9, 3, 11, 5, 13, 7, 15);
  }
  lanes8 u[8];
  for (int i = 0; i < 8; i += 4) {
    u[i] = __builtin_shufflevector(t[i], t[i + 2], 0, 1, 8, 9, 4, 5, 12, 13);
    u[i + 2] = __builtin_shufflevector(t[i], t[i + 2], 2, 3, 10, 11, 6, 7, 14, 15);
    u[i + 1] = __builtin_shufflevector(t[i + 1], t[i + 3], 0, 1, 8, 9, 4, 5, 12, 13);
    u[i + 3] = __builtin_shufflevector(t[i + 1], t[i + 3], 2, 3, 10, 11, 6, 7, 14, 15);
  }
  for (int j = 0; j < 4; ++j) {
    m[j] = __builtin_shufflevector(u[j], u[j + 4], 0, 1, 2, 3, 8, 9, 10, 11);
    m[j + 4] = __builtin_shufflevector(u[j], u[j + 4], 4, 5, 6, 7, 12, 13, 14, 15);
  }
}

// Rows handled together by the block kernel: groups of eight rows, enough
// groups that the chains of dependent operations of different groups overlap.
constexpr int row_groups = 4;
constexpr int block_rows = row_groups * lane_count;

// Applies rotations [first, last) to one row: column p against each q.
inline void rotate_row_columns(double* row, int p, const column_rotation* first,
                               const column_rotation* last) {
  double x = row[p];
  for (const column_rotation* r = first; r != last; ++r) {
    const double t = x;
    const double y = row[r->q];
    x = r->c * t + r->s * y;
    row[r->q] = -r->s * t + r->c * y;
  }
  row[p] = x;
}

// The same for eight rows at once: their chains are independent, so working
// them side by side hides the latency of each one.
inline void rotate_eight_rows_columns(double* const* rows, int p, const column_rotation* first,
                                      const column_rotation* last) {
  double x[lane_count];
  for (int b = 0; b < lane_count; ++b) x[b] = rows[b][p];
  for (; first != last; ++first) {
    const double c = first->c;
    const double s = first->s;
    const int q = first->q;
    for (int b = 0; b < lane_count; ++b) {
      const double t = x[b];
      const double u = rows[b][q];
      x[b] = c * t + s * u;
      rows[b][q] = -s * t + c * u;
    }
  }
  for (int b = 0; b < lane_count; ++b) rows[b][p] = x[b];
}

// A block of block_rows rows of A held transposed: for every column k from
// `first_column` on, the block's entries of column k form row_groups lanes8
// values, so that a rotation of two columns runs across the rows in vector
// registers. Rows are copied in and out through 8 x 8 transposes; entries
// that no rotation touches are written back unchanged.
class row_block {
 public:
  explicit row_block(int n) : n_(n), columns_(static_cast<std::size_t>(n) * row_groups) {}

  void load(double* const* rows, int first_column) {
    rows_ = rows;
    // From a multiple of eight, so that rows are read in aligned vectors;
    // the columns in front of first_column are written back unchanged.
    first_column_ = first_column / lane_count * lane_count;
    int k0 = first_column_;
    for (; k0 + lane_count <= n_; k0 += lane_count) {
      for (int g = 0; g < row_groups; ++g) {
        lanes8 tile[lane_count];
        for (int b = 0; b < lane_count; ++b) tile[b] = load_lanes(rows[g * lane_count + b] + k0);
        transpose8(tile);
        for (int j = 0; j < lane_count; ++j) column(k0 + j)[g] = tile[j];
      }
    }
    for (int k = k0; k < n_; ++k) {
      for (int g = 0; g < row_groups; ++g) {
        for (int b = 0; b < lane_count; ++b) column(k)[g][b] = rows[g * lane_count + b][k];
      }
    }
  }

  void store() {
    int k0 = first_column_;
    for (; k0 + lane_count <= n_; k0 += lane_count) {
      for (int g = 0; g < row_groups; ++g) {
        lanes8 tile[lane_count];
        for (int j = 0; j < lane_count; ++j) tile[j] = column(k0 + j)[g];
        transpose8(tile);
        for (int b = 0; b < lane_count; ++b) store_lanes(rows_[g * lane_count + b] + k0, tile[b]);
      }
    }
    for (int k = k0; k < n_; ++k) {
      for (int g = 0; g < row_groups; ++g) {
        for (int b = 0; b < lane_count; ++b) rows_[g * lane_count + b][k] = column(k)[g][b];
      }
    }
  }

  /// Rotations [first, last) of the p-loop p, applied to every row.
  void rotate(int p, const column_rotation* first, const column_rotation* last) {
    lanes8* pivot = column(p);
    lanes8 x[row_groups];
    for (int g = 0; g < row_groups; ++g) x[g] = pivot[g];
    for (; first != last; ++first) {
      const double c = first->c;
      const double s = first->s;
      lanes8* other = column(first->q);
      for (int g = 0; g < row_groups; ++g) {
        const lanes8 t = x[g];
        const lanes8 u = other[g];
        x[g] = c * t + s * u;
        other[g] = -s * t + c * u;
      }
    }
    for (int g = 0; g < row_groups; ++g) pivot[g] = x[g];
  }

  /// The same where each lane's row starts at its own place in the queue:
  /// the rotation at queue index i goes to the lanes whose start is at most i.
  void rotate_from(int p, const column_rotation* first, const column_rotation* last, std::int64_t first_index,
                   const lane_mask* starts) {
    lanes8* pivot = column(p);
    lanes8 x[row_groups];
    for (int g = 0; g < row_groups; ++g) x[g] = pivot[g];
    for (std::int64_t i = first_index; first != last; ++first, ++i) {
      const double c = first->c;
      const double s = first->s;
      lanes8* other = column(first->q);
      for (int g = 0; g < row_groups; ++g) {
        const lanes8 t = x[g];
        const lanes8 u = other[g];
        const lanes8 rotated_x = c * t + s * u;
        const lanes8 rotated_u = -s * t + c * u;
        const lane_mask due = starts[g] <= i;
        x[g] = due ? rotated_x : t;
        other[g] = due ? rotated_u : u;
      }
    }
    for (int g = 0; g < row_groups; ++g) pivot[g] = x[g];
  }

 private:
  lanes8* column(int k) { return columns_.data() + static_cast<std::size_t>(k) * row_groups; }

  int n_;
  std::vector<lanes8> columns_;
  double* const* rows_ = nullptr;
  int first_column_ = 0;
};

// Rotations [first, last) of the p-loop p applied in place to the
// groups * 8 rows `rows`, one 8 x 8 tile of columns at a time: a tile is
// read and transposed into registers, receives the rotations whose column
// falls inside it, and is transposed back and stored before the next one is
// read. Tiles that no rotation reaches are never read. Column p, which every
// rotation of the run changes, is held across the tiles and written last.
// When `starts` is given, the rotation at queue index i goes only to the
// lanes whose start is at most i. Needs n >= lane_count.
template <int groups>
void rotate_rows_by_tiles(double* const* rows, int p, const column_rotation* first,
                          const column_rotation* last, std::int64_t first_index, const lane_mask* starts) {
  lanes8 x[groups];
  for (int g = 0; g < groups; ++g) {
    for (int b = 0; b < lane_count; ++b) x[g][b] = rows[g * lane_count + b][p];
  }
  std::int64_t index = first_index;
  while (first != last) {
    // Tiles start at multiples of eight; one may take in columns left of
    // its first rotation, column p among them, or padding right of the last
    // column, all of which are written back as they were read.
    const int tile_start = first->q / lane_count * lane_count;
    lanes8 tile[groups][lane_count];
    for (int g = 0; g < groups; ++g) {
      for (int b = 0; b < lane_count; ++b) tile[g][b] = load_lanes(rows[g * lane_count + b] + tile_start);
      transpose8(tile[g]);
    }
#pragma GCC unroll 8
    for (int j = 0; j < lane_count; ++j) {
      if (first == last || first->q != tile_start + j) continue;
      const double c = first->c;
      const double s = first->s;
      for (int g = 0; g < groups; ++g) {
        const lanes8 t = x[g];
        const lanes8 u = tile[g][j];
        const lanes8 rotated_x = c * t + s * u;
        const lanes8 rotated_u = -s * t + c * u;
        if (starts == nullptr) {
          x[g] = rotated_x;
          tile[g][j] = rotated_u;
        } else {
          const lane_mask due = starts[g] <= index;
          x[g] = due ? rotated_x : t;
          tile[g][j] = due ? rotated_u : u;
        }
      }
      ++first;
      ++index;
    }
    for (int g = 0; g < groups; ++g) {
      transpose8(tile[g]);
      for (int b = 0; b < lane_count; ++b) store_lanes(rows[g * lane_count + b] + tile_start, tile[g][b]);
    }
  }
  for (int g = 0; g < groups; ++g) {
    for (int b = 0; b < lane_count; ++b) rows[g * lane_count + b][p] = x[g][b];
  }
}

// Rows that rotate_rows_by_tiles works together: two groups keep a tile of
// each and the pivot column in registers.
constexpr int tile_groups = 2;

// The same for the block_rows rows of a block, tile_groups groups at a time.
inline void rotate_block_tiles(double* const* rows, int p, const column_rotation* first,
                               const column_rotation* last, std::int64_t first_index,
                               const lane_mask* starts) {
  for (int g = 0; g < row_groups; g += tile_groups) {
    rotate_rows_by_tiles<tile_groups>(rows + g * lane_count, p, first, last, first_index,
                                      starts == nullptr ? nullptr : starts + g);
  }
}

// The row step of a pair: rows p and q from column p on, through the
// padding to the common row length `stride` (a multiple of eight, rows
// aligned to it), so that all but the first few columns go in whole,
// aligned vectors.
inline void rotate_rows_from(double* __restrict row_p, double* __restrict row_q, int p, int stride, double c,
                             double s) {
  int k = p;
  for (; k % lane_count != 0; ++k) {
    const double t = row_p[k];
    const double u = row_q[k];
    row_p[k] = c * t + s * u;
    row_q[k] = -s * t + c * u;
  }
  for (; k < stride; k += lane_count) {
    const lanes8 t = load_lanes(row_p + k);
    const lanes8 u = load_lanes(row_q + k);
    store_lanes(row_p + k, c * t + s * u);
    store_lanes(row_q + k, -s * t + c * u);
  }
}

// Rotates two contiguous rows: the row step of a pair, and V.
inline void rotate_rows(double* __restrict first, double* __restrict second, int n, double c, double s) {
  for (int k = 0; k < n; ++k) {
    const double t = first[k];
    const double u = second[k];
    first[k] = c * t + s * u;
    second[k] = -s * t + c * u;
  }
}

// Columns worked together by rotate_stripe.
constexpr int stripe_groups = 4;
constexpr int stripe = stripe_groups * lane_count;

// Rotations [first, last) of the p-loop p on columns [k0, k1) of rows p and
// q of a row-major array with n columns; row p's part stays in registers.
inline void rotate_stripe(double* data, std::size_t n, int k0, int k1, int p, const column_rotation* first,
                          const column_rotation* last) {
  double* pivot = data + static_cast<std::size_t>(p) * n + static_cast<std::size_t>(k0);
  if (k1 - k0 != stripe) {
    for (; first != last; ++first) {
      rotate_rows(pivot, data + static_cast<std::size_t>(first->q) * n + static_cast<std::size_t>(k0),
                  k1 - k0, first->c, first->s);
    }
    return;
  }
  lanes8 x[stripe_groups];
  for (int g = 0; g < stripe_groups; ++g) x[g] = load_lanes(pivot + g * lane_count);
  for (; first != last; ++first) {
    const double c = first->c;
    const double s = first->s;
    double* other = data + static_cast<std::size_t>(first->q) * n + static_cast<std::size_t>(k0);
    for (int g = 0; g < stripe_groups; ++g) {
      const lanes8 t = x[g];
      const lanes8 u = load_lanes(other + g * lane_count);
      x[g] = c * t + s * u;
      store_lanes(other + g * lane_count, -s * t + c * u);
    }
  }
  for (int g = 0; g < stripe_groups; ++g) store_lanes(pivot + g * lane_count, x[g]);
}

// Runs of `run_count` consecutive p-loops, with pivots p0 < p1 < ..., on the
// full stripe of columns [k0, k0 + stripe) of a row-major array with n
// columns, taken in one walk down the rows. Each row q receives the
// rotations (p0, q), (p1, q), ... in the order of the runs, as applying the
// runs one after the other does: no other rotation of these runs touches row
// q in between. A pivot row is taken into registers only after the walk has
// passed it, that is after the rotations of earlier runs have reached it.
// A row read once serves every run, which divides the stripe's memory
// traffic by the number of runs.
template <int run_count>
void rotate_stripe_runs(double* data, std::size_t n, int k0, const column_rotation* const* firsts,
                        const column_rotation* const* lasts) {
  auto row_of = [&](int r) { return data + static_cast<std::size_t>(r) * n + static_cast<std::size_t>(k0); };
  const column_rotation* next[run_count];
  lanes8 x[run_count][stripe_groups];
  for (int i = 0; i < run_count; ++i) next[i] = firsts[i];
  int loaded = 0;
  for (;;) {
    int q = INT_MAX;
#pragma GCC unroll 8
    for (int i = 0; i < run_count; ++i) {
      if (next[i] != lasts[i] && next[i]->q < q) q = next[i]->q;
    }
    if (q == INT_MAX) break;
    while (loaded < run_count && firsts[loaded]->p < q) {
      const double* pivot = row_of(firsts[loaded]->p);
      for (int g = 0; g < stripe_groups; ++g) x[loaded][g] = load_lanes(pivot + g * lane_count);
      ++loaded;
    }
    double* other = row_of(q);
    lanes8 u[stripe_groups];
    for (int g = 0; g < stripe_groups; ++g) u[g] = load_lanes(other + g * lane_count);
#pragma GCC unroll 8
    for (int i = 0; i < run_count; ++i) {
      if (next[i] == lasts[i] || next[i]->q != q) continue;
      const double c = next[i]->c;
      const double s = next[i]->s;
      for (int g = 0; g < stripe_groups; ++g) {
        const lanes8 t = x[i][g];
        x[i][g] = c * t + s * u[g];
        u[g] = -s * t + c * u[g];
      }
      ++next[i];
    }
    for (int g = 0; g < stripe_groups; ++g) store_lanes(other + g * lane_count, u[g]);
  }
  // Every run holds a rotation past its pivot, so every pivot was loaded.
  for (int i = 0; i < loaded; ++i) {
    double* pivot = row_of(firsts[i]->p);
    for (int g = 0; g < stripe_groups; ++g) store_lanes(pivot + g * lane_count, x[i][g]);
  }
}

}  // namespace tarvona::jacobi_kernels
