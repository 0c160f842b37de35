// Cyclic Jacobi eigen-decomposition of a symmetric matrix, the scaling of
// eigenvectors to loadings, and the trace.
//
// The rotation arithmetic is kept element by element as the plain method
// does it, and every element receives its updates in the same order, so the
// results are the same bits as the plain loops (tests/matrix keeps those as
// the reference). Only the memory layout and the moment each update is
// applied differ:
// - The column rotations of A are queued. Row r of A is read in a sweep only
//   while r >= p (as row p, and as row q when the pair (p, q) is tested and
//   rotated), so a row receives its queued rotations, in queue order, just
//   before it is read, and the rows that are no longer read catch up at the
//   end of the sweep. Rotations are applied to blocks of rows at once, which
//   turns the column-wise walk of the plain method into contiguous work.
// - V is never read during the decomposition: its rotations are applied at
//   the end of the sweep, V kept transposed and worked in stripes of columns
//   that stay in cache.
#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "matrix/jacobi_queue.h"
#include "matrix/matrix.h"

namespace tarvona {

namespace {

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

lanes8 load_lanes(const double* from) {
  lanes8 value;
  std::memcpy(&value, from, sizeof value);
  return value;
}

void store_lanes(double* to, const lanes8& value) { std::memcpy(to, &value, sizeof value); }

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
void rotate_row_columns(double* row, int p, const column_rotation* first, const column_rotation* last) {
  double x = row[p];
  for (const column_rotation* r = first; r != last; ++r) {
    const double t = x;
    const double y = row[r->q];
    x = r->c * t + r->s * y;
    row[r->q] = -r->s * t + r->c * y;
  }
  row[p] = x;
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
    first_column_ = first_column;
    int k0 = first_column;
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

// Rotates two contiguous rows: the row step of a pair, and V.
void rotate_rows(double* __restrict first, double* __restrict second, int n, double c, double s) {
  for (int k = 0; k < n; ++k) {
    const double t = first[k];
    const double u = second[k];
    first[k] = c * t + s * u;
    second[k] = -s * t + c * u;
  }
}

// Rotations of V, applied to V transposed (row i is column i of V) in
// stripes of this many columns.
constexpr int stripe_groups = 4;
constexpr int stripe = stripe_groups * lane_count;

// Rotations queued beyond the limit are applied at the end of the current
// p-loop, which bounds the queue's memory for very large matrices.
std::size_t queue_limit = std::size_t{1} << 21;

// The state of one decomposition: A (row-major, in place), V transposed, the
// rotations queued in the current sweep, and for every row of A how many of
// them it has received.
class jacobi_sweeper {
 public:
  jacobi_sweeper(double* a, int n)
      : a_(a),
        n_(n),
        vt_(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0),
        applied_(static_cast<std::size_t>(n), 0),
        spare_row_(static_cast<std::size_t>(n), 0.0),
        block_(n) {
    for (int i = 0; i < n; ++i) vt_[index(i, i)] = 1.0;
  }

  /// One sweep over all pairs; returns the number of pairs skipped.
  long long sweep() {
    long long skipped = 0;
    for (int p = 0; p < n_ - 1; ++p) {
      skipped += p_loop(p);
      if (queue_.size() > queue_limit) apply_queue();
    }
    apply_queue();
    return skipped;
  }

  /// Writes V (untransposed) into `v`.
  void store_eigenvectors(matrix& v) const {
    for (int i = 0; i < n_; ++i) {
      const double* column = vt_.data() + index(i, 0);
      for (int k = 0; k < n_; ++k) v.at(k, i) = column[k];
    }
  }

 private:
  std::size_t index(int i, int j) const {
    return static_cast<std::size_t>(i) * static_cast<std::size_t>(n_) + static_cast<std::size_t>(j);
  }
  double* row(int i) { return a_ + index(i, 0); }
  std::size_t& applied(int r) { return applied_[static_cast<std::size_t>(r)]; }

  // Applies queued rotations [from, to) to row r alone, p-loop by p-loop.
  void rotate_row(int r, std::size_t from, std::size_t to) {
    while (from < to) {
      const int p = queue_[from].p;
      std::size_t stop = from;
      while (stop < to && queue_[stop].p == p) ++stop;
      rotate_row_columns(row(r), p, queue_.data() + from, queue_.data() + stop);
      from = stop;
    }
  }

  // Brings row r up to the end of the queue.
  void catch_up(int r) {
    rotate_row(r, applied(r), queue_.size());
    applied(r) = queue_.size();
  }

  // Brings the rows [r0, r1) up to the end of the queue, block by block.
  void catch_up_rows(int r0, int r1) {
    for (int start = r0; start < r1; start += block_rows) catch_up_block(start, std::min(r1, start + block_rows));
  }

  // The block's rows are held transposed while the queue runs over them, one
  // p-loop's run at a time, each rotation going only to the rows that have
  // not received it yet. Places past the last row are filled with a spare
  // row whose contents are thrown away.
  void catch_up_block(int start, int stop) {
    const std::size_t end = queue_.size();
    std::size_t lowest = end;
    for (int r = start; r < stop; ++r) lowest = std::min(lowest, applied(r));
    if (lowest == end) return;
    auto run = std::upper_bound(run_begin_.begin(), run_begin_.end(), lowest) - 1;
    double* rows[block_rows];
    for (int b = 0; b < block_rows; ++b) rows[b] = start + b < stop ? row(start + b) : spare_row_.data();
    // Runs come in increasing p, and every rotation's q exceeds its p.
    block_.load(rows, queue_[*run].p);
    for (; run != run_begin_.end(); ++run) {
      const std::size_t run_start = *run;
      const std::size_t run_end = run + 1 == run_begin_.end() ? end : *(run + 1);
      const int p = queue_[run_start].p;
      // Where each row starts in this run: rows part way into it start at
      // their own place, rows past it never start, spare places run along.
      lane_mask starts[row_groups];
      std::size_t earliest = run_end;
      std::size_t furthest = run_start;
      bool everyone = true;
      for (int b = 0; b < block_rows; ++b) {
        const int r = start + b;
        std::int64_t lane_start = static_cast<std::int64_t>(run_start);
        if (r < stop && applied(r) >= run_end) {
          lane_start = INT64_MAX;
          everyone = false;
        } else if (r < stop) {
          const std::size_t from = std::max(applied(r), run_start);
          earliest = std::min(earliest, from);
          furthest = std::max(furthest, from);
          lane_start = static_cast<std::int64_t>(from);
          applied(r) = run_end;
        }
        starts[b / lane_count][b % lane_count] = lane_start;
      }
      if (earliest == run_end) continue;
      const column_rotation* queue = queue_.data();
      if (earliest < furthest) {
        block_.rotate_from(p, queue + earliest, queue + furthest, static_cast<std::int64_t>(earliest), starts);
      }
      if (furthest == run_end) continue;
      if (everyone) {
        block_.rotate(p, queue + furthest, queue + run_end);
      } else {
        block_.rotate_from(p, queue + furthest, queue + run_end, static_cast<std::int64_t>(furthest), starts);
      }
    }
    block_.store();
  }

  long long p_loop(int p) {
    catch_up(p);
    long long skipped = 0;
    double* row_p = row(p);
    bool run_open = false;
    for (int q = p + 1; q < n_; ++q) {
      // Rows are brought forward a block at a time as the loop reaches them.
      if ((q - p - 1) % block_rows == 0) catch_up_rows(q, std::min(n_, q + block_rows));
      catch_up(q);
      double* row_q = row(q);
      const double off = (row_p[q] + row_q[p]) * 0.5;
      const double diff = row_p[p] - row_q[q];
      const double root = std::sqrt(4.0 * off * off + diff * diff);
      bool skip = false;
      double c = 0.0;
      double s = 0.0;
      if (root == 0.0) {
        skip = true;
      } else if (diff >= 0.0) {
        // The pair is negligible when off vanishes next to both diagonal
        // entries in floating-point addition.
        if (100.0 * std::fabs(off) + std::fabs(row_p[p]) == std::fabs(row_p[p]) &&
            100.0 * std::fabs(off) + std::fabs(row_q[q]) == std::fabs(row_q[q])) {
          skip = true;
        } else {
          c = std::sqrt((root + diff) / (2.0 * root));
          s = off / (root * c);
        }
      } else {
        // No negligibility test here: a smaller value before a larger one is
        // always rotated, which keeps the eigenvalues in descending order.
        s = std::sqrt((root - diff) / (2.0 * root));
        if (off < 0.0) s = -s;
        c = off / (root * s);
      }
      if (!skip && std::fabs(s) + 1.0 == 1.0) skip = true;
      if (skip) {
        ++skipped;
        continue;
      }
      rotate_rows(row_p + p, row_q + p, n_ - p, c, s);
      if (!run_open) {
        run_begin_.push_back(queue_.size());
        run_open = true;
      }
      queue_.push_back({p, q, c, s});
      const column_rotation* latest = &queue_.back();
      rotate_row_columns(row_p, p, latest, latest + 1);
      rotate_row_columns(row_q, p, latest, latest + 1);
      applied(p) = queue_.size();
      applied(q) = queue_.size();
    }
    return skipped;
  }

  // Brings every row of A up to date, applies the queue to V and empties it.
  void apply_queue() {
    // Column rotations first: on any entry they precede the deferred row
    // rotations of later p-loops.
    catch_up_rows(0, n_);
    rotate_stripes();
    queue_.clear();
    run_begin_.clear();
    std::fill(applied_.begin(), applied_.end(), 0);
  }

  // Each queued rotation (p, q) rotates rows p and q of V transposed, and
  // rows p and q of A left of column p (the row step of a pair covers only
  // columns from p on). Left of column p nothing else changes or reads those
  // entries for the rest of the sweep, so they are rotated here in stripes of
  // columns that stay in cache while the queue runs over them.
  void rotate_stripes() {
    const std::size_t end = queue_.size();
    for (int k0 = 0; k0 < n_; k0 += stripe) {
      const int k1 = std::min(n_, k0 + stripe);
      for (std::size_t i = 0; i < end;) {
        const int p = queue_[i].p;
        std::size_t stop = i;
        while (stop < end && queue_[stop].p == p) ++stop;
        rotate_stripe(vt_.data(), k0, k1, p, queue_.data() + i, queue_.data() + stop);
        if (p > k0) rotate_stripe(a_, k0, std::min(k1, p), p, queue_.data() + i, queue_.data() + stop);
        i = stop;
      }
    }
  }

  // Rotations [first, last) of the p-loop p on columns [k0, k1) of rows p and
  // q of a row-major n x n array; row p's part stays in registers.
  void rotate_stripe(double* data, int k0, int k1, int p, const column_rotation* first,
                     const column_rotation* last) {
    double* pivot = data + index(p, k0);
    if (k1 - k0 != stripe) {
      for (; first != last; ++first) rotate_rows(pivot, data + index(first->q, k0), k1 - k0, first->c, first->s);
      return;
    }
    lanes8 x[stripe_groups];
    for (int g = 0; g < stripe_groups; ++g) x[g] = load_lanes(pivot + g * lane_count);
    for (; first != last; ++first) {
      const double c = first->c;
      const double s = first->s;
      double* other = data + index(first->q, k0);
      for (int g = 0; g < stripe_groups; ++g) {
        const lanes8 t = x[g];
        const lanes8 u = load_lanes(other + g * lane_count);
        x[g] = c * t + s * u;
        store_lanes(other + g * lane_count, -s * t + c * u);
      }
    }
    for (int g = 0; g < stripe_groups; ++g) store_lanes(pivot + g * lane_count, x[g]);
  }

  double* a_;
  int n_;
  std::vector<double> vt_;
  std::vector<column_rotation> queue_;
  // Where each p-loop's rotations start in the queue.
  std::vector<std::size_t> run_begin_;
  std::vector<std::size_t> applied_;
  std::vector<double> spare_row_;
  row_block block_;
};

}  // namespace

std::size_t jacobi_queue_limit() { return queue_limit; }

void set_jacobi_queue_limit(std::size_t rotations) { queue_limit = rotations; }

matrix matrix::jacobi() {
  const int n = nrows_;
  matrix v = identity("I", n);
  if (n < 2) return v;
  jacobi_sweeper sweeper(values_.data(), n);
  const long long pairs = static_cast<long long>(n) * (n - 1) / 2;
  int sweeps = 0;
  long long skipped = 0;
  // At most 31 sweeps; the loop ends early after a sweep that skips every pair.
  while (sweeps <= 30 && skipped < pairs) {
    ++sweeps;
    skipped = sweeper.sweep();
  }
  sweeper.store_eigenvectors(v);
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
