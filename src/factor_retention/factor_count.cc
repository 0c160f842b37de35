/*
 * Works out every retention count for one correlation matrix. count_factors takes R's eigenvalues
 * and, when a full SMC vector is given, those of the reduced matrix. It then gets reference
 * quantiles, either by simulating normal data or, given the items, from resampled_parallel.
 * Finally it counts the leading eigenvalues above those quantiles.
 */
#include "factor_retention/factor_count.h"

#include <algorithm>

#include "factor_retention/correlation_eigenvalues.h"
#include "factor_retention/random_stream.h"
#include "polychoric/polychoric_matrix.h"

namespace tarvona {

namespace {

parallel_result resampled_parallel(const item_columns& items, int p, const retention_options& options,
                                   bool factors) {
  const long long n = items.observations;
  const std::size_t column_size = static_cast<std::size_t>(n);
  std::vector<double> shuffled(column_size * static_cast<std::size_t>(p));
  std::vector<double> components, reduced;
  for (int iteration = 0; iteration < options.iterations; ++iteration) {
    // Every iteration restarts the stream from (seed, iteration) and shuffles the items in order,
    // so its draws are fixed by those two alone.
    random_stream stream(options.seed, static_cast<std::uint64_t>(iteration));
    for (int j = 0; j < p; ++j) {
      double* column = shuffled.data() + static_cast<std::size_t>(j) * column_size;
      const double* answers = items.values->data() + static_cast<std::size_t>(j) * column_size;
      std::copy(answers, answers + n, column);
      // A Fisher-Yates shuffle of this item's copy; the min keeps the index at most i should the
      // product round up to i + 1. Shuffling each item apart keeps its answers but breaks every
      // link between items.
      for (long long i = n - 1; i > 0; --i) {
        const long long other = static_cast<long long>(stream.uniform() * static_cast<double>(i + 1));
        std::swap(column[i], column[std::min(other, i)]);
      }
    }
    const polychoric_result drawn = polychoric_correlations(shuffled.data(), n, p, 1, static_cast<std::ptrdiff_t>(n),
                                                            *items.names, options.threads);
    const Eigen::MatrixXd r = Eigen::Map<const Eigen::MatrixXd>(drawn.matrix.data(), p, p);
    const Eigen::VectorXd values_of_r = descending_eigenvalues(r);
    components.insert(components.end(), values_of_r.data(), values_of_r.data() + p);
    Eigen::VectorXd smc;
    // Once one resampled matrix is not positive definite, reduced eigenvalues are skipped for all
    // later iterations and left out of the result, so parallel_factors stays -1.
    if (factors && squared_multiple_correlations(r, smc)) {
      const Eigen::VectorXd values_reduced = descending_eigenvalues(with_diagonal(r, smc));
      reduced.insert(reduced.end(), values_reduced.data(), values_reduced.data() + p);
    } else {
      factors = false;
    }
  }
  parallel_result result;
  result.method = simulation_method::plain;
  result.components = position_quantiles(components, p, options.quantile);
  if (factors) result.factors = position_quantiles(reduced, p, options.quantile);
  return result;
}

}  // namespace

factor_counts count_factors(const Eigen::MatrixXd& r, const Eigen::VectorXd& smc, long long observations,
                            const retention_options& options, const item_columns* items) {
  factor_counts counts;
  counts.eigenvalues = descending_eigenvalues(r);
  counts.default_count = default_rule_count(r);
  // An smc whose size is not p marks a singular R; no reduced eigenvalues are taken then.
  const bool factors = smc.size() == r.rows();
  if (factors) counts.reduced_eigenvalues = descending_eigenvalues(with_diagonal(r, smc));

  const int p = static_cast<int>(r.rows());
  if (items) {
    counts.parallel = resampled_parallel(*items, p, options, factors);
  } else {
    parallel_settings settings;
    settings.observations = static_cast<int>(observations);
    settings.variables = p;
    settings.iterations = options.iterations;
    settings.quantile = options.quantile;
    settings.seed = options.seed;
    settings.threads = options.threads;
    settings.factors = factors;
    counts.parallel = parallel_analysis(settings);
  }
  counts.parallel_components = leading_above(counts.eigenvalues, counts.parallel.components);
  // Checked by size, since the resampled route may return no factor quantiles even when smc was
  // given.
  if (factors && counts.parallel.factors.size() == r.rows())
    counts.parallel_factors = leading_above(counts.reduced_eigenvalues, counts.parallel.factors);
  if (options.map) counts.map = minimum_average_partial(r);
  return counts;
}

}  // namespace tarvona
