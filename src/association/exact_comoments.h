// The exact sums of the products of every pair of variables over a stream of
// observations: the raw co-moments from which the standard deviations and
// correlations are rounded.
//
// Each pair could take every product into an exact_sum, split into its
// rounded part and its error, but that costs many times the rest of the
// pass. Most values instead go through a split made of additions on whole
// rows of doubles, which the compiler turns into vector instructions. With a
// power of two B at least the magnitude of a variable's values and steps
// s1 = 2^-21 B, s2 = 2^-42 B, s3 = 2^-63 B, a value x is cut into
//   h1 = (C1 + x) - C1,  h2 = (C2 + r1) - C2,  h3 = (C3 + r2) - C3,
// with r1 = x - h1, r2 = r1 - h2, r3 = r2 - h3 and Ci = 1.5 * 2^52 * si.
// Ci + r lies in [2^52 si, 2^53 si), where the doubles are the multiples of
// si, so hi is r rounded to a multiple of si and the subtraction of Ci is
// exact; r - hi is the rounding error of Ci + r, itself a double. So |h1| is
// at most 2^21 s1 and |h2|, |h3| at most 2^20 s2 and 2^20 s3, and x = h1 +
// h2 + h3 whenever r3 is 0, that is whenever x is a multiple of s3. Divided
// by B (a power of two, so exactly) the parts are multiples of 2^-21a.
//
// The product of part a of one variable and part b of another is then a
// multiple of 2^-21(a+b) below 2^42 of those units, exact. The products are
// summed by level a + b, from 2 to 6: at most three per level and
// observation, together at most 5 * 2^40 units at level 4 and 2^42 at the
// others. Over a block of 1024 observations every partial sum stays a
// multiple of its level's unit below 2^53 units, so it is an exact double,
// whatever the order of the additions. At the end of a block the level sums,
// scaled back by the two bounds, go into the pair's exact_sum.
//
// A value outside its bound, not finite, or with r3 not 0 takes no part in
// the split: its products with every other value of the observation go into
// the exact_sums one at a time, each as a product and its exact error. The
// result is exact either way, so it does not depend on which values took
// which path, on the vector width or on whether the machine fuses a product
// with a sum.
//
// A block's bounds come from the largest values of the observations it
// takes first, as many as are handed over at once, so that few values miss
// the split however few the observations. When many of the observations
// handed over later lie beyond the bounds, the block ends early and the
// next one takes wider bounds.
//
// The pair sums are kept divided by 2^(scale j + scale k), the scales being
// powers of two near each variable's first nonzero values, so that the
// products of very small or very large values stay in the range of an
// exact_sum. That holds while a variable's nonzero values stay within about
// 2^500 (10^150) of its first ones; beyond, products of the smallest with
// the smallest underflow and are rounded, some 2^-1000 below the largest.
//
// Whole numbers of modest size (Likert items, counts) are their first part
// alone: where a variable's parts 2 and 3 are zero throughout a sweep, its
// row of pairs takes three products per observation instead of nine, and
// when that holds for every variable, one.
//
// Up to four observations go through the pairs in one sweep, which shares
// the loads and stores of the level sums; the rows of the sums are padded to
// whole vectors. A share of the rows of the upper triangle can be kept
// alone, so that threads can divide the pairs between them.
#pragma once

#include <cstddef>
#include <vector>

#include "association/pair_sums.h"
#include "matrix/exact_sum.h"

namespace tarvona {

class exact_comoments {
 public:
  /// Keeps the pairs (j, k >= j) with first_row <= j < end_row, so that
  /// threads can share the pairs of one pass; at most `overflow_limit` of
  /// the pairs' sums may need a whole exact_sum (pair_sums).
  exact_comoments(int variables, int first_row, int end_row, std::size_t overflow_limit);

  /// Adds `count` observations stored one after another, each one value of
  /// every variable (up to 2^31 observations in all); up to four at a time
  /// go in one sweep over the pairs.
  void add_rows(const double* rows, int count);
  /// Ends the last block; call once after the last observation.
  void finish();
  /// Whether the pair (j, k), in either order, is one of those kept.
  bool holds(int j, int k) const;
  /// After finish(), for a pair kept: the exact sum of x_j * x_k over the
  /// observations, divided by 2^product_scale(j, k). Infinities and
  /// not-a-numbers are left out: they show in the sums of the values.
  exact_sum products(int j, int k) const { return sums_.total(pair_index(j, k)); }
  /// False when the pairs' sums needed more memory than allowed: then the
  /// sums are not whole.
  bool within_limit() const { return sums_.within_limit(); }
  /// The bytes the shares of all pairs of `variables` take together, before
  /// any pair's sum needs a whole exact_sum.
  static long double bytes_for(long long variables);
  int product_scale(int j, int k) const {
    return scales_[static_cast<std::size_t>(j)] + scales_[static_cast<std::size_t>(k)];
  }

 private:
  static constexpr int block_size = 1024;
  static constexpr int levels = 5;
  static constexpr int sweep_rows = 4;

  /// Index of pair (j, k >= j) in the whole upper triangle, by rows.
  std::size_t triangle_index(int j, int k) const;
  std::size_t pair_index(int j, int k) const;
  /// Chooses each variable's bound for a new block from the `rows`
  /// observations at `values` that it will take first.
  void start_block(const double* values, int rows);
  /// How many finite values of the `rows` observations at `values` lie
  /// beyond their bounds.
  int outside_bounds(const double* values, int rows) const;
  /// Moves the block's level sums into the exact sums.
  void finish_block();
  /// Splits observation `row` (0 to 3) of the current sweep into its parts,
  /// and adds what the split does not take to the exact sums directly.
  void split_observation(int row, const double* values);
  /// Adds x_j * x_k exactly to the pair's exact sum.
  void add_exact_product(int j, int k, double x, double y);
  /// 2^-scale of the variable, its scale fixed by `value` if not yet.
  double inverse_scale(int variable, double value);
  void set_scale(std::size_t variable, int exponent);
  /// Notes for each variable whether its parts 2 and 3 are zero in all
  /// `rows` observations of the sweep; true when that holds for all.
  bool find_shapes(int rows);
  void count_rows(int rows);

  int variables_;
  int first_row_;
  int end_row_;
  std::vector<double> bounds_;
  std::vector<double> inverse_bounds_;
  std::vector<int> bound_exponents_;
  std::vector<double> largest_;
  std::vector<int> scales_;
  std::vector<double> inverse_scales_;
  std::vector<char> scaled_;
  /// Rows padded with zeros to a whole number of vectors.
  std::size_t width_ = 0;
  /// Parts of the observations of the current sweep, divided by the bound:
  /// row r, part a (0 to 2), variable j at ((3 r + a) * width_ + j).
  std::vector<double> parts_;
  /// Level sums: level l (0 to 4 for a + b = 2 to 6) of pair (j, k >= j) at
  /// (l * variables + j) * width_ + k.
  std::vector<double> level_sums_;
  pair_sums sums_;
  std::vector<int> leftovers_;
  std::vector<char> is_leftover_;
  /// Per variable, the part_shape of the current sweep (exact_comoments.cc).
  std::vector<char> whole_;
  long long observations_ = 0;
  int block_rows_ = 0;
};

}  // namespace tarvona
