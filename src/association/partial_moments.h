// The exact sums of one shard of a data set, as a value: the number of
// observations, the variables' labels, the exact sum of every variable's
// values and of every pair's products. Sums of shards merge exactly, in any
// order and grouping, into the sums of the whole data set; rounded once, they
// give the bits the correlation pass gives for the whole data in one go.
//
// The sums are exact numbers (a whole number times a power of two), so the
// product scales and windows each shard's pass chose do not show in them:
// two shards that kept their sums differently still merge into the same
// value, and the value has one byte form. (The pass keeps a pair's products
// exactly while each variable's nonzero values stay within about 10^150 of
// its first ones; beyond that its smallest products are rounded, as in one
// pass over the whole data, but not necessarily the same ones.)
//
// Byte layout, version 1. Integers are unsigned and little-endian unless
// said otherwise:
//
//   magic      8 bytes  "TVMOMENT"
//   version    u32      1
//   length     u64      bytes of the whole value, checksum included
//   variables  u32      p, at least 1
//   count      u64      observations
//   labels     p times: u32 length, then the label's bytes
//   flags      p bytes  1 when an infinity or not-a-number was among the
//                       variable's values (left out of every sum), else 0
//   totals     p exact numbers: the sums of the values
//   products   p (p + 1) / 2 exact numbers: the sums of x_j * x_k for
//              k >= j, row by row (j = 0: k = 0 .. p - 1, then j = 1 ...)
//   checksum   u32      CRC-32 of every byte before it (the polynomial and
//                       conventions of zlib's crc32)
//
// An exact number is: i32 exponent (two's complement), u8 sign (0 or 1),
// u32 digit count d, then d u32 digits, least significant first; its value
// is (-1)^sign * digits * 2^exponent. It is kept in its one shortest form:
// zero has d = 0, exponent 0 and sign 0; any other number has an odd lowest
// digit and a nonzero top digit, with d at most 256 and the exponent within
// +-8192. Anything else, a wrong length or checksum, or bytes after the
// value, is refused as damaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "association/big_integer.h"
#include "association/exact_moments.h"
#include "association/moment_pipeline.h"
#include "association/moment_rounding.h"
#include "run/worker_threads.h"

namespace tarvona {

/// Damaged or truncated bytes, sums of different variables, or sums that
/// cannot be rounded; the message says which.
class partial_moments_error : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class partial_moments final : public exact_moment_sums {
 public:
  static constexpr std::uint32_t version = 1;

  /// No observations yet of the variables `labels` (at least one).
  explicit partial_moments(std::vector<std::string> labels);
  /// The sums of the `count` observations added to a finished pipeline.
  partial_moments(const moment_pipeline& pipeline, std::uint64_t count, std::vector<std::string> labels);

  std::uint64_t count() const { return count_; }
  const std::vector<std::string>& labels() const { return labels_; }

  int variables() const override { return static_cast<int>(labels_.size()); }
  bool finite(int j) const override { return not_finite_[static_cast<std::size_t>(j)] == 0; }
  exact_number total(int j) const override { return totals_[static_cast<std::size_t>(j)]; }
  exact_number products(int j, int k) const override { return products_[pair_index(j, k)]; }

  /// Adds the sums of `other`, whose labels must be the same, in the same
  /// order; exact, so the order and grouping of merges cannot matter.
  void merge(const partial_moments& other);

  /// The byte form above.
  std::string to_bytes() const;
  /// The value of a byte form; refuses anything damaged or cut short.
  static partial_moments from_bytes(std::string_view bytes);

  /// Means, deviations and correlations rounded once from the sums, as the
  /// correlation pass rounds them; constant variables are reported, and
  /// the first variable with a value that is not finite. Needs at least one
  /// observation, and refuses sums that no data could give (a negative
  /// variance).
  exact_moments_result finish() const;

 private:
  std::size_t pair_index(int j, int k) const;

  std::uint64_t count_ = 0;
  std::vector<std::string> labels_;
  std::vector<char> not_finite_;
  std::vector<exact_number> totals_;
  /// Pairs (j, k >= j) of the upper triangle, row by row.
  std::vector<exact_number> products_;
};

/// How the labels of `found` differ from those of `expected` ("variable 3
/// is Q3b, not Q3"), or an empty text when they are the same.
std::string label_difference(const partial_moments& expected, const partial_moments& found);

/// The partial moments of `observations` x `variables` values in memory,
/// value (i, j) at values[i * row_stride + j * column_stride]; any number of
/// observations, none too.
partial_moments partial_moments_of(const double* values, long long observations, std::vector<std::string> labels,
                                   std::ptrdiff_t row_stride, std::ptrdiff_t column_stride,
                                   int threads = worker_threads());

/// The byte form of partial_moments_of(...): one shard's sums, for callers
/// that pass shards' sums around as bytes (a cluster's workers).
std::string partial_moments_bytes(const double* values, long long observations, std::vector<std::string> labels,
                                  std::ptrdiff_t row_stride, std::ptrdiff_t column_stride,
                                  int threads = worker_threads());
/// The byte form of the merge of two byte forms.
std::string merge_partial_moments_bytes(std::string_view first, std::string_view second);
/// The rounded moments of a byte form, with its labels.
exact_moments_result finish_partial_moments_bytes(std::string_view bytes, std::vector<std::string>& labels);

}  // namespace tarvona
