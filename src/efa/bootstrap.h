// The bootstrap of an exploratory factor analysis: the observations are
// drawn with replacement, the whole analysis (correlations of the chosen
// kind, fit, rotation) is redone on each replicate, each replicate's factors
// are matched to the solution of the whole sample by congruence and
// reflected to agree, and the percentiles and standard deviations of the
// estimates over the replicates give their intervals and standard errors.
//
// Replicate b draws its rows from random_stream(seed, b) alone and runs on
// any of options.threads threads; the summaries read the replicates in
// their order, so the numbers are the same for any thread count.
#pragma once

#include <vector>

#include "efa/efa_analysis.h"
#include "efa/solution_intervals.h"

namespace tarvona {

/// Throws efa_error when the bootstrap's options cannot be used: a replicate
/// count outside [fewest_replicates, most_replicates], a level outside (0, 1),
/// or a bootstrap of a correlation matrix without its observations.
void check_bootstrap_options(const efa_options& options);

/// Draws options.bootstrap replicates of the data `values` (the
/// observations of results.input, row after row) and summarises them at
/// options.level. The factor count, method, rotation and kind of
/// correlations are those of `results` and `options`.
solution_intervals bootstrap_solution(const std::vector<double>& values, const efa_results& results,
                                      const efa_options& options);

}  // namespace tarvona
