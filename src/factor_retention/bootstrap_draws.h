// The rows a bootstrap replicate draws: n rows with replacement, from the
// replicate's own random stream (random_stream(seed, replicate)), so a
// replicate's rows depend on the seed and its number alone, never on the
// thread that draws them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/worker_threads.h"

namespace tarvona {

/// The replicate counts a bootstrap accepts.
inline constexpr int fewest_replicates = 2;
inline constexpr int most_replicates = 100000;

/// What is wrong with a bootstrap's replicate count (unset: no bootstrap)
/// and the level of its intervals, or an empty text; each tool throws its
/// own error with it.
std::string bootstrap_settings_error(const std::optional<int>& replicates, double level);

/// Runs make(b) for the replicates b = 0 to count - 1 on up to `threads`
/// threads and keeps each result in its replicate's place, so the results
/// do not depend on the thread count. `make` must not throw.
template <typename result_type, typename make_type>
std::vector<result_type> run_replicates(int count, int threads, const make_type& make) {
  std::vector<result_type> results(static_cast<std::size_t>(std::max(count, 0)));
  const int shares = std::clamp(threads, 1, std::max(count, 1));
  run_shares(shares, [&](int share) {
    for (int b = share; b < count; b += shares) results[static_cast<std::size_t>(b)] = make(b);
  });
  return results;
}

/// A percentile interval and the standard error (the replicates' standard
/// deviation) of one quantity.
struct percentile_summary {
  double lower = 0.0;
  double upper = 0.0;
  double standard_error = 0.0;
};

/// The summary of `values` (at least two, in the replicates' order) at
/// `level`: R's type-7 quantiles at (1 -+ level) / 2.
percentile_summary summarise_replicates(std::vector<double> values, double level);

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
