#include "efa/efa_analysis.h"

#include <algorithm>

#include "efa/bootstrap.h"
#include "factor_retention/correlation_eigenvalues.h"
#include "factor_retention/factor_count.h"
#include "efa/correlation_input.h"
#include "efa/efa_error.h"

namespace tarvona {

namespace {

// The parallel analysis for common factors exactly as tarvona-check runs
// it by default on the same correlations: 1,000 simulations of normal data
// from seed 1 (for polychoric correlations 20 resamplings of the items), the
// 95th percentile.
int parallel_factor_count(const efa_input& input, int threads) {
  Eigen::VectorXd smc;
  if (!squared_multiple_correlations(input.r, smc)) return 0;
  retention_options retention;
  retention.threads = threads;
  retention.map = false;
  const bool resampled = input.polychoric && !input.item_columns.empty();
  if (resampled) retention.iterations = resampled_iterations;
  const item_columns items{&input.item_columns, input.observations, &input.names};
  const factor_counts counts = count_factors(input.r, smc, input.observations, retention, resampled ? &items : nullptr);
  return std::max(counts.parallel_factors, 0);
}

std::string factor_text(int factors) {
  return std::to_string(factors) + (factors == 1 ? " factor" : " factors");
}

void check_factor_count(const efa_results& results, const efa_options& options) {
  const int p = static_cast<int>(results.input.r.rows());
  if (results.factors > p)
    throw efa_error("--factors " + std::to_string(results.factors) + " is more than the " +
                    std::to_string(p) + " variables");
  const double df = factor_model_df(p, results.factors);
  if (options.method == fit_method::ml && df < 0.0) {
    int largest = 0;
    while (factor_model_df(p, largest + 1) >= 0.0) ++largest;
    throw efa_error(factor_text(results.factors) +
                    " leave df = " + std::to_string(static_cast<long long>(df)) + " for " +
                    std::to_string(p) + " variables; ml needs df >= 0, at most " + factor_text(largest));
  }
}

// Hofmann's complexity of each row: (sum of squares)^2 / sum of fourth powers.
Eigen::VectorXd hofmann_complexity(const Eigen::MatrixXd& pattern) {
  Eigen::VectorXd complexity(pattern.rows());
  for (Eigen::Index i = 0; i < pattern.rows(); ++i) {
    const double squares = pattern.row(i).squaredNorm();
    const double fourths = pattern.row(i).array().pow(4).sum();
    complexity(i) = fourths > 0.0 ? squares * squares / fourths : 1.0;
  }
  return complexity;
}

}  // namespace

efa_results analyse_correlations(efa_input input, const efa_options& options) {
  require_positive_definite(input);
  efa_results results;
  results.input = std::move(input);
  const Eigen::MatrixXd& r = results.input.r;
  if (options.factors > 0) {
    results.factors = options.factors;
  } else {
    results.factors_from_parallel = true;
    results.parallel_count = parallel_factor_count(results.input, options.threads);
    results.factors = std::max(results.parallel_count, 1);
  }
  check_factor_count(results, options);

  results.fit = fit_factors(r, results.factors, options.method);
  results.rotation = rotate_loadings(results.fit.loadings, options.rotation);
  results.rotated = options.rotation.criterion != "none" && results.factors > 1;
  const Eigen::MatrixXd& pattern = results.rotation.pattern;
  const Eigen::MatrixXd& phi = results.rotation.phi;
  const Eigen::MatrixXd model = pattern * phi * pattern.transpose();
  results.communalities = model.diagonal();
  results.uniquenesses = Eigen::VectorXd::Ones(r.rows()) - results.communalities;
  results.complexity = hofmann_complexity(pattern);
  results.ss_loadings = (phi * pattern.transpose() * pattern).diagonal();
  results.residuals = r - model;
  // Pairwise correlations weigh their residuals by their own counts.
  const missing_values& missing = results.input.missing;
  const bool pairwise = missing.any && missing.method == missing_method::pairwise;
  const Eigen::MatrixXd pair_counts = pairwise ? missing.pair_counts.cast<double>() : Eigen::MatrixXd();
  results.statistics =
      compute_fit_statistics(r, pattern, phi, results.input.observations, pairwise ? &pair_counts : nullptr);
  results.determinacy = regression_score_adequacy(r, results.rotation.structure).correlation;
  if (options.scores) {
    results.score_weights = score_weights(r, pattern, phi, results.uniquenesses, *options.scores);
    if (*options.scores == score_method::regression)
      results.adequacy = regression_score_adequacy(r, results.rotation.structure);
  }
  return results;
}

efa_results run_efa(const efa_options& options) {
  check_bootstrap_options(options);
  // A bootstrap draws from the observations: they are kept from the one pass.
  std::vector<double> values;
  efa_input input =
      options.correlations_file.empty()
          ? read_data_set(options.data_set, options.polychoric, options.missing, options.threads,
                          options.bootstrap ? &values : nullptr)
          : read_correlation_file(options.data_set, options.correlations_file, options.observations);
  if (options.scores && input.missing.any)
    throw efa_error(input.source + ": --scores does not take observations with missing answers (NA) yet");
  if (options.bootstrap && input.missing.any)
    throw efa_error(input.source + ": --bootstrap does not take observations with missing answers (NA) yet");
  efa_results results = analyse_correlations(std::move(input), options);
  if (options.bootstrap) results.intervals = bootstrap_solution(values, results, options);
  return results;
}

}  // namespace tarvona
