// The exact means of the variables of a stream of observations, each the
// double nearest to the exact sum of a variable's values divided by their
// number.
//
// Every value could go straight into an exact_sum, but that costs several
// times the rest of the pass's arithmetic per value. Most values instead go
// through a split made of additions on whole rows of doubles, which the
// compiler turns into vector instructions. With a power of two B at least
// the magnitude of a variable's values, U = 2^12 B and L = 2^-29 B:
//   high = (U + x) - U,  rest = x - high,  middle = (L + rest) - L,
//   low = rest - middle.
// |x| is at most 2^-12 U and |rest| at most 2^-41 B = 2^-12 L, so U + x lies
// within a factor 2 of U and the subtraction of U is exact; rest is the
// rounding error of U + x, a double; likewise for L. So x = high + middle +
// low exactly, high is a multiple of 2^-41 B and middle of 2^-82 B. A sum of
// up to 4095 highs stays below U = 2^53 * 2^-41 B and is a multiple of the
// same step, so it is an exact double; likewise for the middles and L. The
// sums go into each variable's exact_sum at the end of every block of 4095
// observations. Only a value outside the bound, not finite, or with a
// nonzero low part (finer than 2^-82 B) goes into the exact_sum by itself.
// B follows the largest magnitude of the block before. The result is exact
// either way, so it does not depend on which values took which path, nor on
// the vector width.
#pragma once

#include <vector>

#include "matrix/exact_sum.h"

namespace tarvona {

class exact_means {
 public:
  explicit exact_means(int variables);

  /// Adds one observation: `values` holds one value of each variable (up
  /// to 2^32 - 1 observations).
  void add(const double* values);
  /// add(values), then add(next_values), in one sweep over the variables.
  void add_pair(const double* values, const double* next_values);
  /// The double nearest to the exact mean of variable `j` over the
  /// observations added (at least one), ties to even; an exact 0 gives +0.
  double mean(int j) const;
  /// The exact sum of variable `j` over the observations added.
  exact_sum total(int j) const;

 private:
  /// Most observations in a block, for which the sums of the parts stay exact.
  static constexpr int block_size = 4095;
  static constexpr int first_block_size = 64;

  /// Chooses each variable's bound for a new block: from its largest
  /// magnitude in the block before, or in `values` for the first block.
  void start_block(const double* values);
  /// Moves the block's sums of parts into the exact sums.
  void finish_block();
  /// Adds the values of `values` that the split does not take, or their
  /// low parts, to the exact sums.
  void add_leftovers(const double* values);
  /// Counts `rows` observations added, and ends the block when it is full.
  void count_rows(int rows);

  std::vector<exact_sum> sums_;
  std::vector<double> bounds_;
  std::vector<double> high_sums_;
  std::vector<double> middle_sums_;
  std::vector<double> largest_;
  long long observations_ = 0;
  int block_rows_ = 0;
};

}  // namespace tarvona
