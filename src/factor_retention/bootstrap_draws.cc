/*
 * Helpers for a bootstrap: one replicate's resampled row numbers, a check of its settings, and the
 * percentile interval and standard error of one quantity over all replicates. summarise_replicates
 * takes the standard error before it sorts its copy, so the sums run in the replicates' order.
 */
#include "factor_retention/bootstrap_draws.h"

#include <algorithm>
#include <cmath>

#include "factor_retention/random_stream.h"
#include "text/number_text.h"

namespace tarvona {

std::vector<long long> bootstrap_rows(std::uint64_t seed, std::uint64_t replicate, long long observations) {
  random_stream stream(seed, replicate);
  std::vector<long long> rows(static_cast<std::size_t>(observations));
  const double n = static_cast<double>(observations);
  // With n = 5 and a uniform of 0.73 the row is floor(3.65) = 3; the min keeps a product that
  // rounds up to n on the last row, n - 1.
  for (long long& row : rows) row = std::min(static_cast<long long>(stream.uniform() * n), observations - 1);
  return rows;
}

double sorted_quantile(const std::vector<double>& sorted, double q) {
  // For m = 5 values and q = 0.025, h = 0.1, so the result is sorted[0] plus a tenth of the gap to
  // sorted[1]; at q = 1 the check below returns the largest value.
  const double h = static_cast<double>(sorted.size() - 1) * q;
  const std::size_t below = static_cast<std::size_t>(std::floor(h));
  if (below + 1 >= sorted.size()) return sorted.back();
  return sorted[below] + (h - static_cast<double>(below)) * (sorted[below + 1] - sorted[below]);
}

double sample_standard_deviation(const std::vector<double>& values) {
  double sum = 0.0;
  for (double value : values) sum += value;
  const double mean = sum / static_cast<double>(values.size());
  double squares = 0.0;
  for (double value : values) squares += (value - mean) * (value - mean);
  return std::sqrt(squares / static_cast<double>(values.size() - 1));
}

std::string bootstrap_settings_error(const std::optional<int>& replicates, double level) {
  // Written as a negation so that a NaN level is rejected as well.
  if (!(level > 0.0 && level < 1.0))
    return "the level of the intervals must lie between 0 and 1 (0.95 for 95%), not " +
           std::string(format_general(level, 6).view());
  if (replicates && (*replicates < fewest_replicates || *replicates > most_replicates))
    return "a bootstrap needs from 2 to 100000 replicates, not " + std::to_string(*replicates);
  return "";
}

percentile_summary summarise_replicates(std::vector<double> values, double level) {
  percentile_summary out;
  out.standard_error = sample_standard_deviation(values);
  std::sort(values.begin(), values.end());
  out.lower = sorted_quantile(values, (1.0 - level) / 2.0);
  out.upper = sorted_quantile(values, (1.0 + level) / 2.0);
  return out;
}

}  // namespace tarvona
