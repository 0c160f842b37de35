/*
 * Bootstraps the scales' alpha and omega_total and the general omegas. run_replicates spreads the
 * replicates over options.threads. Each replicate redraws rows, lays them into a table as wide as
 * the data set, and measures the scales again through measure_scales on one thread. The replicates
 * that did not throw are summarised statistic by statistic into intervals, and the others are
 * counted as left out.
 */
#include "scales/reliability_bootstrap.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "data_set/data_table.h"
#include "factor_retention/bootstrap_draws.h"
#include "scales/scales_error.h"

namespace tarvona {

namespace {

// alpha and omega_total follow the order of the scales as measured again; the general omegas stay
// empty when the replicate could not compute them.
struct replicate {
  bool measured = false;
  std::vector<std::optional<double>> alpha;  ///< per scale
  std::vector<std::optional<double>> omega_total;
  std::optional<double> general_omega_h;
  std::optional<double> general_omega_total;
};

replicate run_replicate(const std::vector<double>& values, const scales_results& results,
                        const scales_options& options, int index) {
  replicate out;
  const long long n = results.observations;
  const std::size_t items = results.omega_items.size();
  const std::size_t width = results.labels.size();
  try {
    // Every variable of the data set has a column; only the items are filled and read.
    const std::vector<long long> rows = bootstrap_rows(options.seed, static_cast<std::uint64_t>(index), n);
    std::vector<double> drawn(static_cast<std::size_t>(n) * width, 0.0);
    for (long long i = 0; i < n; ++i) {
      // values holds one row per observation with the items side by side, so row r's item j sits
      // at r * items + j.
      const double* from = values.data() + rows[static_cast<std::size_t>(i)] * static_cast<long long>(items);
      for (std::size_t j = 0; j < items; ++j)
        drawn[static_cast<std::size_t>(i) * width + static_cast<std::size_t>(results.omega_items[j])] = from[j];
    }
    data_in_memory data;
    data.values = drawn.data();
    data.observations = n;
    data.variables = static_cast<int>(width);
    data.row_stride = static_cast<std::ptrdiff_t>(width);
    data.labels = results.labels;
    scales_results again;
    again.labels = results.labels;
    again.keys = results.keys;
    scales_options quiet = options;
    // The copy carries no replicate count, so a replicate is measured without one.
    quiet.bootstrap.reset();
    measure_scales(again, [&](const data_request& request) {
      data_request one_thread = request;
      // One thread per read, since the replicates already share out the run's threads.
      one_thread.threads = 1;
      return read_data_in_memory(data, one_thread);
    }, quiet);
    for (const scale_statistics& scale : again.scales) {
      out.alpha.emplace_back(scale.alpha);
      out.omega_total.push_back(scale.omega_total);
    }
    // A general omega that was not computed stays empty, and summarise passes it over.
    if (again.omega.computed) {
      out.general_omega_h = again.omega.omega_h;
      out.general_omega_total = again.omega.omega_total;
    }
    out.measured = true;
  } catch (const std::exception&) {
    // An item without variance in the draw, or correlations that cannot be
    // used: the replicate is left out; nothing may escape a worker thread.
    out.measured = false;
  }
  return out;
}

value_interval summarise(const std::vector<const replicate*>& kept, double level,
                         const std::function<std::optional<double>(const replicate&)>& value) {
  std::vector<double> values;
  for (const replicate* one : kept) {
    const std::optional<double> v = value(*one);
    // Empty and non-finite values are dropped before the percentiles are taken.
    if (v && std::isfinite(*v)) values.push_back(*v);
  }
  value_interval out;
  // With fewer than two usable values the interval stays at its defaults.
  if (values.size() < 2) return out;
  const percentile_summary summary = summarise_replicates(std::move(values), level);
  out.lower = summary.lower;
  out.upper = summary.upper;
  out.standard_error = summary.standard_error;
  return out;
}

}  // namespace

void check_reliability_bootstrap(const scales_options& options) {
  // An empty message means the settings pass.
  if (const std::string error = bootstrap_settings_error(options.bootstrap, options.level); !error.empty())
    throw scales_error(error);
}

reliability_intervals bootstrap_reliability(const std::vector<double>& values, const scales_results& results,
                                            const scales_options& options) {
  // With the option unset the count is 0.
  const int count = options.bootstrap.value_or(0);
  const std::vector<replicate> replicates = run_replicates<replicate>(
      count, options.threads, [&](int b) { return run_replicate(values, results, options, b); });
  reliability_intervals out;
  out.level = options.level;
  out.replicates = count;
  std::vector<const replicate*> kept;
  for (const replicate& one : replicates) {
    // left_out counts the replicates whose measuring threw.
    if (one.measured)
      kept.push_back(&one);
    else
      ++out.left_out;
  }
  for (std::size_t s = 0; s < results.scales.size(); ++s) {
    scale_intervals scale;
    // s is captured by value so each lambda reads its own scale's slot.
    scale.alpha = summarise(kept, options.level, [s](const replicate& one) { return one.alpha[s]; });
    scale.omega_total = summarise(kept, options.level, [s](const replicate& one) { return one.omega_total[s]; });
    out.scales.push_back(scale);
  }
  out.omega_h = summarise(kept, options.level, [](const replicate& one) { return one.general_omega_h; });
  out.omega_total = summarise(kept, options.level, [](const replicate& one) { return one.general_omega_total; });
  return out;
}

}  // namespace tarvona
