// The bootstrap of the scales' reliability: the observations are drawn
// with replacement and every scale measured again on each replicate (with
// the same kind of correlations), on the run's threads; replicate b draws
// its rows from the seed and b alone, and the summaries read the replicates
// in their order, so the numbers are the same for any thread count.
#pragma once

#include <vector>

#include "scales/scales_analysis.h"

namespace tarvona {

/// Throws scales_error for a replicate count outside 2 to 100000 or a level
/// outside (0, 1).
void check_reliability_bootstrap(const scales_options& options);

/// Intervals from options.bootstrap replicates of `values`: the
/// observations of results.omega_items, row after row.
reliability_intervals bootstrap_reliability(const std::vector<double>& values, const scales_results& results,
                                            const scales_options& options);

}  // namespace tarvona
