/*
 * Reads the correlations (from the data set's pass or a matrix file) and turns them into one
 * efa_results. analyse_correlations checks that dwls and uls have polychoric input, requires a
 * positive definite matrix, settles the factor count (given, or from parallel analysis but at
 * least 1) and checks it against p and the df, then fits, rotates and derives communalities,
 * residuals, fit statistics, determinacy and score weights from the rotated pattern and phi. For
 * dwls and uls the fit is weighed with the polychoric asymptotic covariance, which also yields the
 * least-squares statistics and the robust standard errors. run_efa keeps the observations from the
 * single read pass when a bootstrap is asked for and runs it only after the analysis, on its
 * results.
 */
#include "efa/efa_analysis.h"

#include <algorithm>

#include "efa/bootstrap.h"
#include "factor_retention/correlation_eigenvalues.h"
#include "factor_retention/factor_count.h"
#include "efa/correlation_input.h"
#include "efa/efa_error.h"
#include "factor_rotation/criterion_by_name.h"

namespace tarvona {

namespace {

// The parallel analysis for common factors exactly as tarvona-check runs
// it by default on the same correlations: 1,000 simulations of normal data
// from seed 1 (for polychoric correlations 20 resamplings of the items), the
// 95th percentile.
int parallel_factor_count(const efa_input& input, int threads) {
  Eigen::VectorXd smc;
  // When the squared multiple correlations cannot be computed, 0 is returned and the caller still
  // fits one factor.
  if (!squared_multiple_correlations(input.r, smc)) return 0;
  retention_options retention;
  retention.threads = threads;
  retention.map = false;
  // Only input read from data with --cor poly keeps item columns; a matrix file never does, so it
  // gets simulated normal data.
  const bool resampled = input.polychoric && !input.item_columns.empty();
  if (resampled) retention.iterations = resampled_iterations;
  const item_columns items{&input.item_columns, input.observations, &input.names};
  const factor_counts counts = count_factors(input.r, smc, input.observations, retention, resampled ? &items : nullptr);
  // A negative count from count_factors is clamped to 0; the caller raises 0 to 1 factor.
  return std::max(counts.parallel_factors, 0);
}

std::string factor_text(int factors) {
  // 1 gives "1 factor", 3 gives "3 factors".
  return std::to_string(factors) + (factors == 1 ? " factor" : " factors");
}

void check_factor_count(const efa_results& results, const efa_options& options) {
  const int p = static_cast<int>(results.input.r.rows());
  // More factors than variables is refused for every method; the df test below applies only to ml,
  // dwls and uls, so minres, pa and pc may fit with negative df.
  if (results.factors > p)
    throw efa_error("--factors " + std::to_string(results.factors) + " is more than the " +
                    std::to_string(p) + " variables");
  const double df = factor_model_df(p, results.factors);
  if ((options.method == fit_method::ml || ordinal_least_squares(options.method)) && df < 0.0) {
    int largest = 0;
    while (factor_model_df(p, largest + 1) >= 0.0) ++largest;
    throw efa_error(factor_text(results.factors) +
                    " leave df = " + std::to_string(static_cast<long long>(df)) + " for " +
                    std::to_string(p) + " variables; " + std::string(fit_method_name(options.method)) +
                    " needs df >= 0, at most " + factor_text(largest));
  }
}

// Hofmann's complexity of each row: (sum of squares)^2 / sum of fourth powers.
Eigen::VectorXd hofmann_complexity(const Eigen::MatrixXd& pattern) {
  Eigen::VectorXd complexity(pattern.rows());
  for (Eigen::Index i = 0; i < pattern.rows(); ++i) {
    const double squares = pattern.row(i).squaredNorm();
    const double fourths = pattern.row(i).array().pow(4).sum();
    // A row of zeros has fourths == 0 and is given complexity 1 instead of 0/0. Row (0.6, 0.6):
    // 0.72^2 / 0.2592 = 2; row (0.7, 0): 0.2401 / 0.2401 = 1.
    complexity(i) = fourths > 0.0 ? squares * squares / fourths : 1.0;
  }
  return complexity;
}

[[noreturn]] void refuse_without_polychoric(fit_method method) {
  throw efa_error(std::string(fit_method_name(method)) +
                  " fits the polychoric correlations of the data set's items: give --cor poly");
}

// Each correlation's weight: the inverse of its asymptotic variance (dwls),
// or 1 (uls); pairs (1,2), (1,3), ..., (p-1,p).
Eigen::VectorXd correlation_weights(const polychoric_covariance& covariance, fit_method method) {
  Eigen::VectorXd weights(covariance.correlations);
  for (int pair = 0; pair < covariance.correlations; ++pair) {
    // The covariance lists the thresholds first and the correlations after them, so with 4
    // thresholds pair 0's variance is entry (4, 4).
    const int place = covariance.thresholds + pair;
    weights(pair) = method == fit_method::dwls ? 1.0 / covariance.at(place, place) : 1.0;
  }
  return weights;
}

Eigen::MatrixXd weight_matrix(const Eigen::VectorXd& weights, int p) {
  Eigen::MatrixXd matrix = Eigen::MatrixXd::Zero(p, p);
  // Pairs are numbered row by row over the upper triangle and mirrored; for p = 3, pair 0 is
  // (0,1), 1 is (0,2), 2 is (1,2). The diagonal keeps weight 0.
  for (int j = 0, pair = 0; j < p; ++j) {
    for (int k = j + 1; k < p; ++k, ++pair) matrix(j, k) = matrix(k, j) = weights(pair);
  }
  return matrix;
}

}  // namespace

bool ordinal_least_squares(fit_method method) { return method == fit_method::dwls || method == fit_method::uls; }

efa_results analyse_correlations(efa_input input, const efa_options& options) {
  // Checked again here because this function is public and can be given input that did not come
  // through run_efa.
  if (ordinal_least_squares(options.method) && !(input.polychoric && input.categories))
    refuse_without_polychoric(options.method);
  require_positive_definite(input);
  efa_results results;
  results.input = std::move(input);
  const Eigen::MatrixXd& r = results.input.r;
  if (options.factors > 0) {
    results.factors = options.factors;
  } else {
    results.factors_from_parallel = true;
    results.parallel_count = parallel_factor_count(results.input, options.threads);
    // parallel_count keeps the raw suggestion (possibly 0) for the report; the fit uses at least
    // one factor.
    results.factors = std::max(results.parallel_count, 1);
  }
  // Runs after the choice so a count from parallel analysis is checked like one from --factors.
  check_factor_count(results, options);
  Eigen::VectorXd weights;
  Eigen::MatrixXd gamma;

  if (ordinal_least_squares(options.method)) {
    // The pairwise estimates, as they are weighed (not smoothed).
    const polychoric_result& polychoric = *results.input.polychoric;
    const int p = static_cast<int>(r.rows());
    results.covariance = polychoric_asymptotic_covariance(polychoric, *results.input.categories, results.input.names,
                                                          options.threads);
    const polychoric_covariance& covariance = *results.covariance;
    // The row-major map views the stored estimates as p x p; assigning it to a MatrixXd copies
    // them.
    const Eigen::MatrixXd estimates =
        Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(
            polychoric.estimates.data(), p, p);
    weights = correlation_weights(covariance, options.method);
    // The fit is made to the unsmoothed pairwise estimates, not to r, with each off-diagonal
    // residual weighed by its pair's weight.
    results.fit = fit_factors(estimates, results.factors, options.method, weight_matrix(weights, p));
    const int size = covariance.size();
    // Keeps only the correlations' block of the asymptotic covariance, dropping the thresholds'
    // rows and columns.
    gamma =
        Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(
            covariance.gamma.data(), size, size)
            .bottomRightCorner(covariance.correlations, covariance.correlations);
    results.least_squares = compute_least_squares_statistics(estimates, results.fit.loadings, weights, gamma,
                                                             results.input.observations,
                                                             options.method == fit_method::dwls);
  } else {
    results.fit = fit_factors(r, results.factors, options.method);
  }
  results.rotation = rotate_loadings(results.fit.loadings, options.rotation);
  // rotate_loadings runs in every case; this flag only records whether a rotation actually
  // applies.
  results.rotated = options.rotation.criterion != "none" && results.factors > 1;
  const Eigen::MatrixXd& pattern = results.rotation.pattern;
  const Eigen::MatrixXd& phi = results.rotation.phi;
  if (results.least_squares) {
    const std::string& criterion = options.rotation.criterion;
    if (results.factors == 1) {
      // With one factor there is nothing to rotate: a criterion that is always 0 with a zero
      // gradient makes the standard errors those of the unrotated loadings.
      const rotation_criterion unrotated = [](const Eigen::MatrixXd& loadings) {
        return criterion_evaluation{0.0, Eigen::MatrixXd::Zero(loadings.rows(), loadings.cols())};
      };
      results.standard_errors = least_squares_standard_errors(pattern, phi, unrotated, weights, gamma,
                                                              results.input.observations);
    } else if (!results.rotation.orthogonal && !results.rotation.normalized && criterion != "promax") {
      results.standard_errors = least_squares_standard_errors(pattern, phi, criterion_by_name(options.rotation),
                                                              weights, gamma, results.input.observations);
    }
  }
  const Eigen::MatrixXd model = pattern * phi * pattern.transpose();
  results.communalities = model.diagonal();
  // With r's unit diagonal, each diagonal residual below equals that variable's uniqueness.
  results.uniquenesses = Eigen::VectorXd::Ones(r.rows()) - results.communalities;
  results.complexity = hofmann_complexity(pattern);
  results.ss_loadings = (phi * pattern.transpose() * pattern).diagonal();
  results.residuals = r - model;
  // Pairwise correlations weigh their residuals by their own counts.
  const missing_values& missing = results.input.missing;
  // Pair counts are passed only when values are missing and treated pairwise; otherwise every
  // correlation rests on the same number of observations.
  const bool pairwise = missing.any && missing.method == missing_method::pairwise;
  const Eigen::MatrixXd pair_counts = pairwise ? missing.pair_counts.cast<double>() : Eigen::MatrixXd();
  results.statistics =
      compute_fit_statistics(r, pattern, phi, results.input.observations, pairwise ? &pair_counts : nullptr);
  // Computed for every run, with or without --scores; adequacy below only for regression scores.
  results.determinacy = regression_score_adequacy(r, results.rotation.structure).correlation;
  if (options.scores) {
    results.score_weights = score_weights(r, pattern, phi, results.uniquenesses, *options.scores);
    if (*options.scores == score_method::regression)
      results.adequacy = regression_score_adequacy(r, results.rotation.structure);
  }
  return results;
}

efa_results run_efa(const efa_options& options) {
  // Bootstrap counts and the level are checked before any data are read, so a bad option fails at
  // once.
  check_bootstrap_options(options);
  // The polychoric requirement is checked before reading, so a wrong method does not cost the data
  // pass.
  if (ordinal_least_squares(options.method) && !options.polychoric) refuse_without_polychoric(options.method);
  // A bootstrap draws from the observations: they are kept from the one pass.
  std::vector<double> values;
  // Observations are kept only for a bootstrap, and categories only for dwls and uls, which need
  // them for the asymptotic covariance.
  efa_input input =
      options.correlations_file.empty()
          ? read_data_set(options.data_set, options.polychoric, options.missing, options.threads,
                          options.bootstrap ? &values : nullptr, ordinal_least_squares(options.method))
          : read_correlation_file(options.data_set, options.correlations_file, options.observations);
  if (options.scores && input.missing.any)
    throw efa_error(input.source + ": --scores does not take observations with missing answers (NA) yet");
  if (options.bootstrap && input.missing.any)
    throw efa_error(input.source + ": --bootstrap does not take observations with missing answers (NA) yet");
  efa_results results = analyse_correlations(std::move(input), options);
  // The bootstrap draws rows from values and compares each replicate with the finished results.
  if (options.bootstrap) results.intervals = bootstrap_solution(values, results, options);
  return results;
}

}  // namespace tarvona
