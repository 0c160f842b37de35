// The arithmetic kernels of the Jacobi decomposition. Each applies plane
// rotations exactly as the plain method writes them, element by element
// (c * t + s * u and -s * t + c * u, no contraction), and only changes which
// elements are worked together and where they sit in memory.
//
// The kernels are templates over a kernel_shape: the number of doubles in one
// vector register and how many vectors each kernel keeps live. A shape that
// holds more vectors than the target has registers spills them to the stack
// on every step, so each instruction set gets its own shape (native_shape,
// below). Lanes are independent and each lane's arithmetic is the scalar
// arithmetic, so every shape gives the same bits.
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

// `width` doubles handled as one value, and the matching lane mask. GCC and
// Clang lower them to what the target has. The helpers that pass them by
// value are internal, so the ABI note that compilers give for vectors wider
// than the target's registers does not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"
template <int width>
struct lane_types;
template <>
struct lane_types<2> {
  typedef double value __attribute__((vector_size(16)));
  typedef std::int64_t mask __attribute__((vector_size(16)));
};
template <>
struct lane_types<4> {
  typedef double value __attribute__((vector_size(32)));
  typedef std::int64_t mask __attribute__((vector_size(32)));
};
template <>
struct lane_types<8> {
  typedef double value __attribute__((vector_size(64)));
  typedef std::int64_t mask __attribute__((vector_size(64)));
};
template <int width>
using lanes = typename lane_types<width>::value;
template <int width>
using lane_mask = typename lane_types<width>::mask;

/// The kernels' layout for one register file. `width`: doubles in a vector
/// register. `block_groups`: vectors of rows in a transposed block (its
/// rotation keeps that many live). `tile_groups`: row groups whose
/// width x width tiles rotate_rows_by_tiles holds at once. `stripe_groups`:
/// vectors across a stripe of columns. `stripe_runs`: p-loops taken in one
/// walk down a stripe, each holding a pivot row's stripe. `queue_from`: the
/// order from which rotations are queued; smaller matrices, whose rows all
/// stay in cache, are rotated directly.
template <int width_, int block_groups_, int tile_groups_, int stripe_groups_, int stripe_runs_,
          int queue_from_>
struct kernel_shape {
  static constexpr int width = width_;
  static constexpr int block_groups = block_groups_;
  static constexpr int block_rows = block_groups * width;
  static constexpr int tile_groups = tile_groups_;
  static constexpr int stripe_groups = stripe_groups_;
  static constexpr int stripe = stripe_groups * width;
  static constexpr int stripe_runs = stripe_runs_;
  static constexpr int queue_from = queue_from_;
  static_assert(block_groups % tile_groups == 0, "a block splits into whole tile groups");
};

// 32 registers of 8 doubles (AVX-512): two 8 x 8 tiles and their pivot
// column, 4 x 4 vectors of pivot stripes and the row being rotated.
using shape_32x8 = kernel_shape<8, 4, 2, 4, 4, 128>;
// 16 registers of 4 doubles (AVX, AVX2): two 4 x 4 tiles and their pivots,
// 2 runs of 4 vectors of pivot stripe and the row being rotated.
using shape_16x4 = kernel_shape<4, 8, 2, 4, 2, 192>;
// 16 registers of 2 doubles (SSE2, every x86-64): two 2 x 2 tiles and their
// pivots, 2 runs of 4 vectors of pivot stripe and the row being rotated.
using shape_16x2 = kernel_shape<2, 8, 2, 4, 2, 256>;

#if defined(__AVX512F__)
using native_shape = shape_32x8;
#elif defined(__AVX__)
using native_shape = shape_16x4;
#else
using native_shape = shape_16x2;
#endif

template <int width>
inline lanes<width> load_lanes(const double* from) {
  lanes<width> value;
  std::memcpy(&value, from, sizeof value);
  return value;
}

template <int width>
inline void store_lanes(double* to, const lanes<width>& value) {
  std::memcpy(to, &value, sizeof value);
}

// Transposes the width x width block held in m[0..width-1] (row i in m[i]);
// its own inverse.
[[gnu::always_inline]] inline void transpose(lanes<2>* m) {
  const lanes<2> first = m[0];
  m[0] = __builtin_shufflevector(first, m[1], 0, 2);
  m[1] = __builtin_shufflevector(first, m[1], 1, 3);
}

[[gnu::always_inline]] inline void transpose(lanes<4>* m) {
  lanes<4> t[4];
  for (int i = 0; i < 4; i += 2) {
    t[i] = __builtin_shufflevector(m[i], m[i + 1], 0, 4, 2, 6);
    t[i + 1] = __builtin_shufflevector(m[i], m[i + 1], 1, 5, 3, 7);
  }
  m[0] = __builtin_shufflevector(t[0], t[2], 0, 1, 4, 5);
  m[1] = __builtin_shufflevector(t[1], t[3], 0, 1, 4, 5);
  m[2] = __builtin_shufflevector(t[0], t[2], 2, 3, 6, 7);
  m[3] = __builtin_shufflevector(t[1], t[3], 2, 3, 6, 7);
}

[[gnu::always_inline]] inline void transpose(lanes<8>* m) {
  lanes<8> t[8];
  for (int i = 0; i < 8; i += 2) {
    t[i] = __builtin_shufflevector(m[i], m[i + 1], 0, 8, 2, 10, 4, 12, 6, 14);
    t[i + 1] = __builtin_shufflevector(m[i], m[i + 1], 1, 9, 3, 11, 5, 13, 7, 15);
  }
  lanes<8> u[8];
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

// Rows whose chains rotate_eight_rows_columns interleaves.
constexpr int interleaved_rows = 8;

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
  double x[interleaved_rows];
  for (int b = 0; b < interleaved_rows; ++b) x[b] = rows[b][p];
  for (; first != last; ++first) {
    const double c = first->c;
    const double s = first->s;
    const int q = first->q;
    for (int b = 0; b < interleaved_rows; ++b) {
      const double t = x[b];
      const double u = rows[b][q];
      x[b] = c * t + s * u;
      rows[b][q] = -s * t + c * u;
    }
  }
  for (int b = 0; b < interleaved_rows; ++b) rows[b][p] = x[b];
}

// A block of block_rows rows of A held transposed: for every column k from
// `first_column` on, the block's entries of column k form block_groups
// vectors, so that a rotation of two columns runs across the rows in vector
// registers. Rows are copied in and out through width x width transposes;
// entries that no rotation touches are written back unchanged.
template <class shape>
class row_block {
 public:
  static constexpr int width = shape::width;
  static constexpr int groups = shape::block_groups;
  using vector = lanes<width>;
  using mask = lane_mask<width>;

  explicit row_block(int n) : n_(n), columns_(static_cast<std::size_t>(n) * groups) {}

  void load(double* const* rows, int first_column) {
    rows_ = rows;
    // From a multiple of the width, so that rows are read in aligned
    // vectors; the columns in front of first_column are written back
    // unchanged.
    first_column_ = first_column / width * width;
    int k0 = first_column_;
    for (; k0 + width <= n_; k0 += width) {
#pragma GCC unroll 16
      for (int g = 0; g < groups; ++g) {
        vector tile[width];
#pragma GCC unroll 16
        for (int b = 0; b < width; ++b) tile[b] = load_lanes<width>(rows[g * width + b] + k0);
        transpose(tile);
#pragma GCC unroll 16
        for (int j = 0; j < width; ++j) column(k0 + j)[g] = tile[j];
      }
    }
    for (int k = k0; k < n_; ++k) {
#pragma GCC unroll 16
      for (int g = 0; g < groups; ++g) {
#pragma GCC unroll 16
        for (int b = 0; b < width; ++b) column(k)[g][b] = rows[g * width + b][k];
      }
    }
  }

  void store() {
    int k0 = first_column_;
    for (; k0 + width <= n_; k0 += width) {
#pragma GCC unroll 16
      for (int g = 0; g < groups; ++g) {
        vector tile[width];
#pragma GCC unroll 16
        for (int j = 0; j < width; ++j) tile[j] = column(k0 + j)[g];
        transpose(tile);
#pragma GCC unroll 16
        for (int b = 0; b < width; ++b) store_lanes<width>(rows_[g * width + b] + k0, tile[b]);
      }
    }
    for (int k = k0; k < n_; ++k) {
#pragma GCC unroll 16
      for (int g = 0; g < groups; ++g) {
#pragma GCC unroll 16
        for (int b = 0; b < width; ++b) rows_[g * width + b][k] = column(k)[g][b];
      }
    }
  }

  /// Rotations [first, last) of the p-loop p, applied to every row.
  void rotate(int p, const column_rotation* first, const column_rotation* last) {
    vector* pivot = column(p);
    vector x[groups];
#pragma GCC unroll 16
    for (int g = 0; g < groups; ++g) x[g] = pivot[g];
    for (; first != last; ++first) {
      const double c = first->c;
      const double s = first->s;
      vector* other = column(first->q);
#pragma GCC unroll 16
      for (int g = 0; g < groups; ++g) {
        const vector t = x[g];
        const vector u = other[g];
        x[g] = c * t + s * u;
        other[g] = -s * t + c * u;
      }
    }
#pragma GCC unroll 16
    for (int g = 0; g < groups; ++g) pivot[g] = x[g];
  }

  /// The same where each lane's row starts at its own place in the queue:
  /// the rotation at queue index i goes to the lanes whose start is at most i.
  void rotate_from(int p, const column_rotation* first, const column_rotation* last, double first_index,
                   const vector* starts) {
    vector* pivot = column(p);
    vector x[groups];
#pragma GCC unroll 16
    for (int g = 0; g < groups; ++g) x[g] = pivot[g];
    for (double i = first_index; first != last; ++first, ++i) {
      const double c = first->c;
      const double s = first->s;
      vector* other = column(first->q);
#pragma GCC unroll 16
      for (int g = 0; g < groups; ++g) {
        const vector t = x[g];
        const vector u = other[g];
        const vector rotated_x = c * t + s * u;
        const vector rotated_u = -s * t + c * u;
        const mask due = starts[g] <= i;
        x[g] = due ? rotated_x : t;
        other[g] = due ? rotated_u : u;
      }
    }
#pragma GCC unroll 16
    for (int g = 0; g < groups; ++g) pivot[g] = x[g];
  }

 private:
  vector* column(int k) { return columns_.data() + static_cast<std::size_t>(k) * groups; }

  int n_;
  std::vector<vector> columns_;
  double* const* rows_ = nullptr;
  int first_column_ = 0;
};

// Rotations [first, last) of the p-loop p applied in place to the
// shape::tile_groups * width rows `rows`, one width x width tile of columns
// at a time: a tile is read and transposed into registers, receives the
// rotations whose column falls inside it, and is transposed back and stored
// before the next one is read. Tiles that no rotation reaches are never read.
// Column p, which every rotation of the run changes, is held across the
// tiles and written last. When `starts` is given, the rotation at queue
// index i goes only to the lanes whose start is at most i. Needs rows of at
// least a whole tile past the last rotation's column.
template <class shape>
void rotate_rows_by_tiles(double* const* rows, int p, const column_rotation* first,
                          const column_rotation* last, double first_index,
                          const lanes<shape::width>* starts) {
  constexpr int width = shape::width;
  constexpr int groups = shape::tile_groups;
  using vector = lanes<width>;
  vector x[groups];
#pragma GCC unroll 16
  for (int g = 0; g < groups; ++g) {
#pragma GCC unroll 16
    for (int b = 0; b < width; ++b) x[g][b] = rows[g * width + b][p];
  }
  double index = first_index;
  while (first != last) {
    // Tiles start at multiples of the width; one may take in columns left
    // of its first rotation, column p among them, or padding right of the
    // last column, all of which are written back as they were read.
    const int tile_start = first->q / width * width;
    vector tile[groups][width];
#pragma GCC unroll 16
    for (int g = 0; g < groups; ++g) {
#pragma GCC unroll 16
      for (int b = 0; b < width; ++b) tile[g][b] = load_lanes<width>(rows[g * width + b] + tile_start);
      transpose(tile[g]);
    }
#pragma GCC unroll 8
    for (int j = 0; j < width; ++j) {
      if (first == last || first->q != tile_start + j) continue;
      const double c = first->c;
      const double s = first->s;
#pragma GCC unroll 16
      for (int g = 0; g < groups; ++g) {
        const vector t = x[g];
        const vector u = tile[g][j];
        const vector rotated_x = c * t + s * u;
        const vector rotated_u = -s * t + c * u;
        if (starts == nullptr) {
          x[g] = rotated_x;
          tile[g][j] = rotated_u;
        } else {
          const lane_mask<width> due = starts[g] <= index;
          x[g] = due ? rotated_x : t;
          tile[g][j] = due ? rotated_u : u;
        }
      }
      ++first;
      ++index;
    }
#pragma GCC unroll 16
    for (int g = 0; g < groups; ++g) {
      transpose(tile[g]);
#pragma GCC unroll 16
      for (int b = 0; b < width; ++b) store_lanes<width>(rows[g * width + b] + tile_start, tile[g][b]);
    }
  }
#pragma GCC unroll 16
  for (int g = 0; g < groups; ++g) {
#pragma GCC unroll 16
    for (int b = 0; b < width; ++b) rows[g * width + b][p] = x[g][b];
  }
}

// The same for the block_rows rows of a block, tile_groups groups at a time.
template <class shape>
void rotate_block_tiles(double* const* rows, int p, const column_rotation* first, const column_rotation* last,
                        double first_index, const lanes<shape::width>* starts) {
  for (int g = 0; g < shape::block_groups; g += shape::tile_groups) {
    rotate_rows_by_tiles<shape>(rows + g * shape::width, p, first, last, first_index,
                                starts == nullptr ? nullptr : starts + g);
  }
}

// The row step of a pair: rows p and q from column p on, through the
// padding to the common row length `stride` (a multiple of the width, rows
// aligned to it), so that all but the first few columns go in whole,
// aligned vectors.
template <int width>
void rotate_rows_from(double* __restrict row_p, double* __restrict row_q, int p, int stride, double c,
                      double s) {
  int k = p;
  for (; k % width != 0; ++k) {
    const double t = row_p[k];
    const double u = row_q[k];
    row_p[k] = c * t + s * u;
    row_q[k] = -s * t + c * u;
  }
  for (; k < stride; k += width) {
    const lanes<width> t = load_lanes<width>(row_p + k);
    const lanes<width> u = load_lanes<width>(row_q + k);
    store_lanes<width>(row_p + k, c * t + s * u);
    store_lanes<width>(row_q + k, -s * t + c * u);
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

// Rotations [first, last) of the p-loop p on columns [k0, k1) of rows p and
// q of a row-major array with n columns; row p's part stays in registers.
template <class shape>
void rotate_stripe(double* data, std::size_t n, int k0, int k1, int p, const column_rotation* first,
                   const column_rotation* last) {
  constexpr int width = shape::width;
  constexpr int groups = shape::stripe_groups;
  double* pivot = data + static_cast<std::size_t>(p) * n + static_cast<std::size_t>(k0);
  if (k1 - k0 != shape::stripe) {
    for (; first != last; ++first) {
      rotate_rows(pivot, data + static_cast<std::size_t>(first->q) * n + static_cast<std::size_t>(k0),
                  k1 - k0, first->c, first->s);
    }
    return;
  }
  lanes<width> x[groups];
#pragma GCC unroll 16
  for (int g = 0; g < groups; ++g) x[g] = load_lanes<width>(pivot + g * width);
  for (; first != last; ++first) {
    const double c = first->c;
    const double s = first->s;
    double* other = data + static_cast<std::size_t>(first->q) * n + static_cast<std::size_t>(k0);
#pragma GCC unroll 16
    for (int g = 0; g < groups; ++g) {
      const lanes<width> t = x[g];
      const lanes<width> u = load_lanes<width>(other + g * width);
      x[g] = c * t + s * u;
      store_lanes<width>(other + g * width, -s * t + c * u);
    }
  }
#pragma GCC unroll 16
  for (int g = 0; g < groups; ++g) store_lanes<width>(pivot + g * width, x[g]);
}

// shape::stripe_runs consecutive p-loops, with pivots p0 < p1 < ..., on the
// full stripe of columns [k0, k0 + stripe) of a row-major array with n
// columns, taken in one walk down the rows. Each row q receives the
// rotations (p0, q), (p1, q), ... in the order of the runs, as applying the
// runs one after the other does: no other rotation of these runs touches row
// q in between. A pivot row is taken into registers only after the walk has
// passed it, that is after the rotations of earlier runs have reached it.
// A row read once serves every run, which divides the stripe's memory
// traffic by the number of runs.
template <class shape>
void rotate_stripe_runs(double* data, std::size_t n, int k0, const column_rotation* const* firsts,
                        const column_rotation* const* lasts) {
  constexpr int width = shape::width;
  constexpr int groups = shape::stripe_groups;
  constexpr int run_count = shape::stripe_runs;
  using vector = lanes<width>;
  auto row_of = [&](int r) { return data + static_cast<std::size_t>(r) * n + static_cast<std::size_t>(k0); };
  const column_rotation* next[run_count];
  vector x[run_count][groups] = {};
  for (int i = 0; i < run_count; ++i) next[i] = firsts[i];
  int loaded = 0;
  for (;;) {
    int q = INT_MAX;
#pragma GCC unroll 8
    for (int i = 0; i < run_count; ++i) {
      if (next[i] != lasts[i] && next[i]->q < q) q = next[i]->q;
    }
    if (q == INT_MAX) break;
#pragma GCC unroll 8
    for (int i = 0; i < run_count; ++i) {
      // Pivots are loaded in order; the test against each run's own index
      // keeps every index into x constant, so x stays in registers.
      if (i != loaded || firsts[i]->p >= q) continue;
      const double* pivot = row_of(firsts[i]->p);
#pragma GCC unroll 16
      for (int g = 0; g < groups; ++g) x[i][g] = load_lanes<width>(pivot + g * width);
      ++loaded;
    }
    double* other = row_of(q);
    vector u[groups];
#pragma GCC unroll 16
    for (int g = 0; g < groups; ++g) u[g] = load_lanes<width>(other + g * width);
#pragma GCC unroll 8
    for (int i = 0; i < run_count; ++i) {
      if (next[i] == lasts[i] || next[i]->q != q) continue;
      const double c = next[i]->c;
      const double s = next[i]->s;
#pragma GCC unroll 16
      for (int g = 0; g < groups; ++g) {
        const vector t = x[i][g];
        x[i][g] = c * t + s * u[g];
        u[g] = -s * t + c * u[g];
      }
      ++next[i];
    }
#pragma GCC unroll 16
    for (int g = 0; g < groups; ++g) store_lanes<width>(other + g * width, u[g]);
  }
  // Every run holds a rotation past its pivot, so every pivot was loaded.
#pragma GCC unroll 8
  for (int i = 0; i < run_count; ++i) {
    if (i >= loaded) break;
    double* pivot = row_of(firsts[i]->p);
#pragma GCC unroll 16
    for (int g = 0; g < groups; ++g) store_lanes<width>(pivot + g * width, x[i][g]);
  }
}

}  // namespace tarvona::jacobi_kernels
