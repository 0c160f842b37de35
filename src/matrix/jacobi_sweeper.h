// The cyclic Jacobi decomposition's working state and its sweeps, over the
// kernels of one kernel_shape. The program uses the shape of the instruction
// set it is compiled for; the tests run every shape against the plain loops.
//
// The rotation arithmetic is kept element by element as the plain method
// does it, and every element receives its updates in the same order, so the
// results are the same bits as the plain loops (tests/matrix keeps those as
// the reference and compares them). Only the memory layout and the moment
// each update is applied differ:
// - The column rotations of A are queued. Row r of A is read in a sweep only
//   while r >= p (as row p, and as row q when the pair (p, q) is tested and
//   rotated), so a row receives its queued rotations, in queue order, just
//   before it is read, and the rows that are no longer read catch up at the
//   end of the sweep. Rotations are applied to blocks of rows held
//   transposed, which turns the column-wise walk of the plain method into
//   vector work across rows.
// - The row step of a pair covers only columns from p on. Left of column p
//   no column rotation of this sweep reaches row q any more and no test reads
//   it, so that part, and all of V (never read, kept transposed), is rotated
//   at the end of the sweep in stripes of columns that stay in cache.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "matrix/jacobi_kernels.h"
#include "matrix/jacobi_queue.h"
#include "matrix/matrix.h"
#include "run/worker_threads.h"

namespace tarvona::jacobi_kernels {

// The rotation of the pair (p, q) from A[p][p], A[q][q], A[p][q] and
// A[q][p]: false when the pair is skipped, else its cosine and sine.
inline bool pair_rotation(double app, double aqq, double apq, double aqp, double& c, double& s) {
  const double off = (apq + aqp) * 0.5;
  const double diff = app - aqq;
  const double root = std::sqrt(4.0 * off * off + diff * diff);
  if (root == 0.0) return false;
  if (diff >= 0.0) {
    // The pair is negligible when off vanishes next to both diagonal
    // entries in floating-point addition.
    if (100.0 * std::fabs(off) + std::fabs(app) == std::fabs(app) &&
        100.0 * std::fabs(off) + std::fabs(aqq) == std::fabs(aqq)) {
      return false;
    }
    c = std::sqrt((root + diff) / (2.0 * root));
    s = off / (root * c);
  } else {
    // No negligibility test here: a smaller value before a larger one is
    // always rotated, which keeps the eigenvalues in descending order.
    s = std::sqrt((root - diff) / (2.0 * root));
    if (off < 0.0) s = -s;
    c = off / (root * s);
  }
  return std::fabs(s) + 1.0 != 1.0;
}

// Rows of at least n doubles, each starting on a 64-byte boundary (a cache
// line, and a whole vector of any width), so that vector accesses at columns
// that are multiples of the width never straddle two cache lines. Columns
// from n on are padding: zero, and zero they stay, since rotating two zeros
// gives zeros.
class aligned_rows {
 public:
  static constexpr std::size_t line = 64;
  static constexpr std::size_t line_doubles = line / sizeof(double);

  aligned_rows(int rows, int n)
      : stride_((static_cast<std::size_t>(n) + line_doubles - 1) / line_doubles * line_doubles),
        storage_(static_cast<std::size_t>(rows) * stride_ + line_doubles, 0.0) {
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(storage_.data());
    const std::size_t misalignment = address % line;
    first_ = storage_.data() + (misalignment == 0 ? 0 : (line - misalignment) / sizeof(double));
  }

  double* data() { return first_; }
  std::size_t stride() const { return stride_; }
  double* row(int i) { return first_ + static_cast<std::size_t>(i) * stride_; }
  const double* row(int i) const { return first_ + static_cast<std::size_t>(i) * stride_; }

 private:
  std::size_t stride_;
  std::vector<double> storage_;
  double* first_;
};

// The state of one decomposition: a working copy of A (row-major), V
// transposed, the rotations queued in the current sweep, and for every row
// of A how many of them it has received.
template <class shape>
class jacobi_sweeper {
  static constexpr int width = shape::width;
  static constexpr int block_rows = shape::block_rows;

 public:
  jacobi_sweeper(const double* a, int n)
      : n_(n),
        rows_(n, n),
        vt_(n, n),
        applied_(static_cast<std::size_t>(n), 0),
        spare_row_(1, n),
        block_(static_cast<int>(rows_.stride())) {
    for (int i = 0; i < n; ++i) {
      std::copy(a + static_cast<std::size_t>(i) * static_cast<std::size_t>(n),
                a + static_cast<std::size_t>(i + 1) * static_cast<std::size_t>(n), row(i));
      vt_.row(i)[i] = 1.0;
    }
  }

  /// Writes the decomposed A back into `a` (n x n, row-major).
  void store_matrix(double* a) const {
    for (int i = 0; i < n_; ++i) {
      const double* from = rows_.row(i);
      std::copy(from, from + n_, a + static_cast<std::size_t>(i) * static_cast<std::size_t>(n_));
    }
  }

  /// One sweep over all pairs; returns the number of pairs skipped.
  long long sweep() {
    long long skipped = 0;
    const std::size_t limit = jacobi_queue_limit();
    for (int p = 0; p < n_ - 1; ++p) {
      skipped += p_loop(p);
      if (queue_.size() > limit) apply_queue();
    }
    apply_queue();
    return skipped;
  }

  /// Writes V (untransposed) into `v`.
  void store_eigenvectors(matrix& v) const {
    for (int i = 0; i < n_; ++i) {
      const double* column = vt_.row(i);
      for (int k = 0; k < n_; ++k) v.at(k, i) = column[k];
    }
  }

 private:
  double* row(int i) { return rows_.row(i); }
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

  // Brings the rows [r0, r1), at most eight that have all received the same
  // rotations, up to the end of the queue with their chains interleaved.
  void catch_up_eight(int r0, int r1) {
    const std::size_t from = applied(r0);
    const std::size_t to = queue_.size();
    if (from == to) return;
    double* rows[interleaved_rows];
    for (int b = 0; b < interleaved_rows; ++b) rows[b] = r0 + b < r1 ? row(r0 + b) : spare_row_.row(0);
    for (std::size_t i = from; i < to;) {
      const int p = queue_[i].p;
      std::size_t stop = i;
      while (stop < to && queue_[stop].p == p) ++stop;
      rotate_eight_rows_columns(rows, p, queue_.data() + i, queue_.data() + stop);
      i = stop;
    }
    for (int r = r0; r < r1; ++r) applied(r) = to;
  }

  // Brings the rows [r0, r1) up to the end of the queue, block by block.
  void catch_up_rows(int r0, int r1) {
    for (int start = r0; start < r1; start += block_rows)
      catch_up_block(start, std::min(r1, start + block_rows));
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
    for (int b = 0; b < block_rows; ++b) rows[b] = start + b < stop ? row(start + b) : spare_row_.row(0);
    // Within a p-loop a block has one or two runs to catch up on, and each
    // of its tiles is reached by only a few rotations: those go tile by tile
    // in registers. At the end of a sweep the rows above the last pivots
    // have many runs to receive, which pays for holding the block transposed.
    const bool by_tiles = run_begin_.end() - run <= 2;
    // Runs come in increasing p, and every rotation's q exceeds its p.
    if (!by_tiles) block_.load(rows, queue_[*run].p);
    for (; run != run_begin_.end(); ++run) {
      const std::size_t run_start = *run;
      const std::size_t run_end = run + 1 == run_begin_.end() ? end : *(run + 1);
      const int p = queue_[run_start].p;
      // Where each row starts in this run: rows part way into it start at
      // their own place, rows past it never start, spare places run along.
      // Queue positions are held as doubles (exact far beyond any queue):
      // SSE2 compares doubles in one instruction, 64-bit integers not.
      lanes<width> starts[shape::block_groups];
      std::size_t earliest = run_end;
      std::size_t furthest = run_start;
      bool everyone = true;
      for (int b = 0; b < block_rows; ++b) {
        const int r = start + b;
        double lane_start = static_cast<double>(run_start);
        if (r < stop && applied(r) >= run_end) {
          lane_start = std::numeric_limits<double>::infinity();
          everyone = false;
        } else if (r < stop) {
          const std::size_t from = std::max(applied(r), run_start);
          earliest = std::min(earliest, from);
          furthest = std::max(furthest, from);
          lane_start = static_cast<double>(from);
          applied(r) = run_end;
        }
        starts[b / width][b % width] = lane_start;
      }
      if (earliest == run_end) continue;
      const column_rotation* queue = queue_.data();
      if (by_tiles) {
        if (everyone && earliest == furthest) {
          rotate_block_tiles<shape>(rows, p, queue + earliest, queue + run_end, 0, nullptr);
        } else {
          rotate_block_tiles<shape>(rows, p, queue + earliest, queue + run_end, static_cast<double>(earliest),
                                    starts);
        }
        continue;
      }
      if (earliest < furthest) {
        block_.rotate_from(p, queue + earliest, queue + furthest, static_cast<double>(earliest), starts);
      }
      if (furthest == run_end) continue;
      if (everyone) {
        block_.rotate(p, queue + furthest, queue + run_end);
      } else {
        block_.rotate_from(p, queue + furthest, queue + run_end, static_cast<double>(furthest), starts);
      }
    }
    if (!by_tiles) block_.store();
  }

  long long p_loop(int p) {
    catch_up(p);
    long long skipped = 0;
    double* row_p = row(p);
    bool run_open = false;
    for (int q = p + 1; q < n_; ++q) {
      // Rows are brought forward a block at a time as the loop reaches them,
      // and within a block eight at a time, so that each row has only a few
      // rotations of its own to catch up on at its turn.
      const int offset = q - p - 1;
      if (offset % block_rows == 0) {
        catch_up_rows(q, std::min(n_, q + block_rows));
      } else if (offset % interleaved_rows == 0) {
        catch_up_eight(q, std::min(n_, q + interleaved_rows));
      }
      catch_up(q);
      double* row_q = row(q);
      double c;
      double s;
      if (!pair_rotation(row_p[p], row_q[q], row_p[q], row_q[p], c, s)) {
        ++skipped;
        continue;
      }
      rotate_rows_from<width>(row_p, row_q, p, static_cast<int>(rows_.stride()), c, s);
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
  // columns that stay in cache while the queue runs over them. Stripes share
  // no entry, so the pass's threads take a share of them each; every entry
  // still receives its rotations in queue order.
  void rotate_stripes() {
    constexpr int stripe = shape::stripe;
    const int stripes = (n_ + stripe - 1) / stripe;
    // At least four stripes a share, or a thread costs more than it saves.
    const int shares = std::max(1, std::min(worker_threads(), stripes / 4));
    auto rotate_share = [this, stripes, shares](int share) {
      rotate_stripes_between(stripes * share / shares * stripe, stripes * (share + 1) / shares * stripe);
    };
    run_shares(shares, rotate_share);
  }

  // The stripes of columns from k_first (a multiple of the stripe) to
  // k_end (or n).
  void rotate_stripes_between(int k_first, int k_end) {
    const std::size_t end = queue_.size();
    const std::size_t runs = run_begin_.size();
    const column_rotation* queue = queue_.data();
    constexpr std::size_t stripe_runs = shape::stripe_runs;
    constexpr int stripe = shape::stripe;
    const column_rotation* firsts[stripe_runs];
    const column_rotation* lasts[stripe_runs];
    const std::size_t n = rows_.stride();
    for (int k0 = k_first; k0 < std::min(n_, k_end); k0 += stripe) {
      const int k1 = std::min(n_, k0 + stripe);
      for (std::size_t r = 0; r < runs;) {
        const std::size_t count = std::min<std::size_t>(stripe_runs, runs - r);
        for (std::size_t i = 0; i < count; ++i) {
          firsts[i] = queue + run_begin_[r + i];
          lasts[i] = queue + (r + i + 1 < runs ? run_begin_[r + i + 1] : end);
        }
        if (count == stripe_runs && k1 - k0 == stripe) {
          rotate_stripe_runs<shape>(vt_.data(), n, k0, firsts, lasts);
        } else {
          for (std::size_t i = 0; i < count; ++i) {
            rotate_stripe<shape>(vt_.data(), n, k0, k1, firsts[i]->p, firsts[i], lasts[i]);
          }
        }
        // A's part left of the pivots goes several runs at a time only
        // where the stripe lies left of all of them.
        if (count == stripe_runs && k1 - k0 == stripe && k1 <= firsts[0]->p) {
          rotate_stripe_runs<shape>(rows_.data(), n, k0, firsts, lasts);
        } else {
          for (std::size_t i = 0; i < count; ++i) {
            const int p = firsts[i]->p;
            if (p > k0) rotate_stripe<shape>(rows_.data(), n, k0, std::min(k1, p), p, firsts[i], lasts[i]);
          }
        }
        r += count;
      }
    }
  }

  int n_;
  aligned_rows rows_;
  aligned_rows vt_;
  std::vector<column_rotation> queue_;
  // Where each p-loop's rotations start in the queue.
  std::vector<std::size_t> run_begin_;
  std::vector<std::size_t> applied_;
  aligned_rows spare_row_;
  row_block<shape> block_;
};

// Small matrices, where the queue's bookkeeping costs more than it saves:
// each rotation goes at once to rows p and q of A (in vectors), to columns
// p and q of A (down the rows, two rows to a vector) and to rows p and q of V
// transposed (in vectors), in the order of the plain method.
template <int width>
void decompose_directly(double* a, int n, matrix& v) {
  aligned_rows rows(n, n);
  aligned_rows vt(n, n);
  for (int i = 0; i < n; ++i) {
    std::copy(a + static_cast<std::size_t>(i) * static_cast<std::size_t>(n),
              a + static_cast<std::size_t>(i + 1) * static_cast<std::size_t>(n), rows.row(i));
    vt.row(i)[i] = 1.0;
  }
  const int stride = static_cast<int>(rows.stride());
  const long long pairs = static_cast<long long>(n) * (n - 1) / 2;
  int sweeps = 0;
  long long skipped = 0;
  while (sweeps <= 30 && skipped < pairs) {
    ++sweeps;
    skipped = 0;
    for (int p = 0; p < n - 1; ++p) {
      double* row_p = rows.row(p);
      for (int q = p + 1; q < n; ++q) {
        double* row_q = rows.row(q);
        double c;
        double s;
        if (!pair_rotation(row_p[p], row_q[q], row_p[q], row_q[p], c, s)) {
          ++skipped;
          continue;
        }
        rotate_rows_from<width>(row_p, row_q, 0, stride, c, s);
        // Two rows at a time: their elements side by side in one vector
        // halve the arithmetic of the walk down the columns.
        int k = 0;
        for (; k + 2 <= n; k += 2) {
          double* row_k = rows.row(k);
          double* next_row = rows.row(k + 1);
          const lanes<2> t = {row_k[p], next_row[p]};
          const lanes<2> u = {row_k[q], next_row[q]};
          const lanes<2> rotated_t = c * t + s * u;
          const lanes<2> rotated_u = -s * t + c * u;
          row_k[p] = rotated_t[0];
          next_row[p] = rotated_t[1];
          row_k[q] = rotated_u[0];
          next_row[q] = rotated_u[1];
        }
        if (k < n) {
          double* row_k = rows.row(k);
          const double t = row_k[p];
          const double u = row_k[q];
          row_k[p] = c * t + s * u;
          row_k[q] = -s * t + c * u;
        }
        rotate_rows_from<width>(vt.row(p), vt.row(q), 0, stride, c, s);
      }
    }
  }
  for (int i = 0; i < n; ++i) {
    std::copy(rows.row(i), rows.row(i) + n, a + static_cast<std::size_t>(i) * static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) v.at(k, i) = vt.row(i)[k];
  }
}

/// Decomposes the n x n row-major matrix `a` in place, leaving the
/// eigenvalues on its diagonal, and writes the eigenvectors into the columns
/// of `v` (n x n): at most 31 sweeps, ending early after a sweep that skips
/// every pair.
template <class shape>
void decompose(double* a, int n, matrix& v) {
  // A shape with queue_from INT_MAX never queues. Testing for it outright
  // keeps the compiler from building the queued path for n = INT_MAX, the
  // only order that would reach it, and warning of that path's sizes.
  if (n < shape::queue_from || shape::queue_from == std::numeric_limits<int>::max()) {
    decompose_directly<shape::width>(a, n, v);
    return;
  }
  jacobi_sweeper<shape> sweeper(a, n);
  const long long pairs = static_cast<long long>(n) * (n - 1) / 2;
  int sweeps = 0;
  long long skipped = 0;
  while (sweeps <= 30 && skipped < pairs) {
    ++sweeps;
    skipped = sweeper.sweep();
  }
  sweeper.store_matrix(a);
  sweeper.store_eigenvectors(v);
}

}  // namespace tarvona::jacobi_kernels
