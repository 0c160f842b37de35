// Running means and co-moments of observations read one at a time.
//
// The moments are taken about the running mean (Welford's update) rather than
// as sums of raw products: the mean of the squares minus the squared mean
// cancels catastrophically for data far from zero relative to their spread
// (values near 10^8 with unit spread lose every digit), while deviations from
// the running mean keep full precision whatever the offset.
#pragma once

namespace tarvona {

/// Adds observation number `count` (from 1) of `size` variables. `values`
/// holds its values and is overwritten with their deviations from the
/// previous means; `means` are updated in place; `comoments` (row-major,
/// size x size) gains the co-moment of every pair (j, k) with k >= j in its
/// upper triangle only. A constant variable keeps a co-moment of exactly 0.
void add_observation(long long count, int size, double* values, double* means, double* comoments);

/// add_observation for observations `count` and `count` + 1 (`values` and
/// `next_values`) with one sweep over the co-moments: every entry receives
/// the same two terms in the same order, so the results are bit-identical,
/// but the triangle is loaded and stored once instead of twice.
void add_observation_pair(long long count, int size, double* values, double* next_values, double* means,
                          double* comoments);

}  // namespace tarvona
