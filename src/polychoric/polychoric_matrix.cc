/*
 * Turns one pass's category tables into a polychoric_result. Items are first checked in order, and
 * the first non-finite, over-large or constant item throws. Then each item's thresholds come from
 * its cumulative margins, and each pair's rho is estimated on worker threads. Finally the
 * symmetric matrix, the bound list and the largest iteration count are assembled, and a copy is
 * handed to smoothing. The in-memory overload builds the tables and delegates.
 */
#include "polychoric/polychoric_matrix.h"

#include <algorithm>
#include <boost/math/distributions/normal.hpp>

#include "polychoric/correlation_smoothing.h"
#include "polychoric/pair_estimate.h"
#include "polychoric/polychoric_error.h"
#include "run/worker_threads.h"

namespace tarvona {

namespace {

// Short label lists fall back to a one-based name: item index 2 without a label prints as "item
// 3".
std::string label_of(const std::vector<std::string>& labels, int item) {
  const std::size_t place = static_cast<std::size_t>(item);
  return place < labels.size() ? labels[place] : "item " + std::to_string(item + 1);
}

// One threshold per category boundary, skipping the last category, whose cumulative proportion
// would be 1. Margins 20, 30, 50 of 100 give the quantiles of 0.2 and 0.5, about -0.84 and 0.
std::vector<double> thresholds_of(const std::vector<long long>& margin, long long observations) {
  const boost::math::normal_distribution<double> standard;
  std::vector<double> thresholds;
  long long below = 0;
  for (std::size_t category = 0; category + 1 < margin.size(); ++category) {
    below += margin[category];
    thresholds.push_back(
        boost::math::quantile(standard, static_cast<double>(below) / static_cast<double>(observations)));
  }
  return thresholds;
}

}  // namespace

polychoric_result polychoric_correlations(const joint_tables& tables, const std::vector<std::string>& labels,
                                          int threads) {
  // A non-negative value is the index of the item holding a non-finite value.
  if (tables.not_finite >= 0)
    throw polychoric_error("not an ordinal item: " + label_of(labels, tables.not_finite) +
                           " has a value that is not a finite number");
  if (tables.observations == 0) throw polychoric_error("no observations");
  const int items = static_cast<int>(tables.categories.size());
  for (int j = 0; j < items; ++j) {
    // The item-count check sits inside the loop, so an earlier constant item is reported before a
    // later over-large one.
    if (j == tables.too_many)
      throw polychoric_error("not an ordinal item: " + label_of(labels, j) + " has " +
                             std::to_string(tables.too_many_count) + " distinct values (at most " +
                             std::to_string(category_table_stream::max_categories) + ")");
    if (tables.categories[static_cast<std::size_t>(j)].size() < 2)
      throw polychoric_error("not an ordinal item: " + label_of(labels, j) + " is constant");
  }
  polychoric_result result;
  result.observations = tables.observations;
  result.categories = tables.categories;
  for (int j = 0; j < items; ++j)
    result.thresholds.push_back(thresholds_of(tables.margins[static_cast<std::size_t>(j)], tables.observations));

  // Pairs are independent: worker t takes pairs t, t + T, t + 2T, ... and
  // each pair's estimate is the same whichever worker makes it.
  std::vector<std::pair<int, int>> pairs;
  for (int j = 0; j < items; ++j) {
    for (int k = j + 1; k < items; ++k) pairs.emplace_back(j, k);
  }
  std::vector<pair_estimate> estimates(pairs.size());
  const auto work = [&](std::size_t first, std::size_t step) {
    for (std::size_t i = first; i < pairs.size(); i += step) {
      const auto [j, k] = pairs[i];
      estimates[i] = estimate_pair(tables.pair(j, k), result.thresholds[static_cast<std::size_t>(j)],
                                   result.thresholds[static_cast<std::size_t>(k)]);
    }
  };
  // At most one worker per eight pairs, at most `threads` (zero or negative counts as one), and
  // never fewer than one. Ten items give 45 pairs, so `threads` = 8 yields 5 workers.
  const std::size_t workers =
      std::max<std::size_t>(1, std::min(static_cast<std::size_t>(std::max(threads, 1)), pairs.size() / 8));
  run_shares(static_cast<int>(workers), [&](int share) { work(static_cast<std::size_t>(share), workers); });

  const std::size_t p = static_cast<std::size_t>(items);
  result.estimates.assign(p * p, 0.0);
  // The diagonal is 1, and each pair's rho is written to both (j, k) and (k, j).
  for (std::size_t j = 0; j < p; ++j) result.estimates[j * p + j] = 1.0;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const std::size_t j = static_cast<std::size_t>(pairs[i].first);
    const std::size_t k = static_cast<std::size_t>(pairs[i].second);
    result.estimates[j * p + k] = result.estimates[k * p + j] = estimates[i].rho;
    // Only pairs whose estimate hit a bound (nonzero) are listed.
    if (estimates[i].bound != 0) result.bounds.push_back({pairs[i].first, pairs[i].second, estimates[i].bound});
    result.most_iterations = std::max(result.most_iterations, estimates[i].iterations);
  }
  // `estimates` keep the raw pairwise values, while `matrix` is the copy given to smoothing, whose
  // return value sets `smoothed`.
  result.matrix = result.estimates;
  result.smoothed = smooth_correlations(result.matrix, items);
  return result;
}

polychoric_result polychoric_correlations(const double* values, long long observations, int items,
                                          std::ptrdiff_t row_stride, std::ptrdiff_t column_stride,
                                          const std::vector<std::string>& labels, int threads) {
  return polychoric_correlations(category_tables(values, observations, items, row_stride, column_stride), labels,
                                 threads);
}

}  // namespace tarvona
