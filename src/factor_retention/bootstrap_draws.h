// The rows a bootstrap replicate draws: n rows with replacement, from the
// replicate's own random stream (random_stream(seed, replicate)), so a
// replicate's rows depend on the seed and its number alone, never on the
// thread that draws them.
#pragma once

#include <cstdint>
#include <vector>

namespace tarvona {

/// `observations` row numbers from 0 to observations - 1: row i is the
/// integer part of observations times the i-th uniform of the stream.
std::vector<long long> bootstrap_rows(std::uint64_t seed, std::uint64_t replicate, long long observations);

/// The quantile `q` of sorted values as R's default (type 7): linear
/// interpolation between the order statistics at (m - 1) q.
double sorted_quantile(const std::vector<double>& sorted, double q);

/// The standard deviation of the values (divisor m - 1, at least two values),
/// the sums taken in their order.
double sample_standard_deviation(const std::vector<double>& values);

}  // namespace tarvona
