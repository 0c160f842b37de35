#include "efa/efa_analysis.h"

#include <algorithm>
#include <thread>

#include "check/correlation_eigenvalues.h"
#include "check/parallel_analysis.h"
#include "efa/correlation_input.h"
#include "efa/efa_error.h"
#include "factor_rotation/criterion_by_name.h"

namespace tarvona {

namespace {

// The parallel analysis for common factors exactly as tarvona-check runs
// it by default: 1,000 iterations from seed 1, the 95th percentile.
int parallel_factor_count(const efa_input& input) {
  Eigen::VectorXd smc;
  if (!squared_multiple_correlations(input.r, smc)) return 0;
  parallel_settings settings;
  settings.observations = input.observations;
  settings.variables = static_cast<int>(input.r.rows());
  settings.threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  settings.factors = true;
  const parallel_result parallel = parallel_analysis(settings);
  return leading_above(descending_eigenvalues(with_diagonal(input.r, smc)), parallel.factors);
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
    const int place = covariance.thresholds + pair;
    weights(pair) = method == fit_method::dwls ? 1.0 / covariance.at(place, place) : 1.0;
  }
  return weights;
}

Eigen::MatrixXd weight_matrix(const Eigen::VectorXd& weights, int p) {
  Eigen::MatrixXd matrix = Eigen::MatrixXd::Zero(p, p);
  for (int j = 0, pair = 0; j < p; ++j) {
    for (int k = j + 1; k < p; ++k, ++pair) matrix(j, k) = matrix(k, j) = weights(pair);
  }
  return matrix;
}

}  // namespace

bool ordinal_least_squares(fit_method method) { return method == fit_method::dwls || method == fit_method::uls; }

efa_results analyse_correlations(efa_input input, const efa_options& options) {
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
    results.parallel_count = parallel_factor_count(results.input);
    results.factors = std::max(results.parallel_count, 1);
  }
  check_factor_count(results, options);
  Eigen::VectorXd weights;
  Eigen::MatrixXd gamma;

  if (ordinal_least_squares(options.method)) {
    // The pairwise estimates, as they are weighed (not smoothed).
    const polychoric_result& polychoric = *results.input.polychoric;
    const int p = static_cast<int>(r.rows());
    results.covariance = polychoric_asymptotic_covariance(polychoric, *results.input.categories, results.input.names);
    const polychoric_covariance& covariance = *results.covariance;
    const Eigen::MatrixXd estimates =
        Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(
            polychoric.estimates.data(), p, p);
    weights = correlation_weights(covariance, options.method);
    results.fit = fit_factors(estimates, results.factors, options.method, weight_matrix(weights, p));
    const int size = covariance.size();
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
  results.rotated = options.rotation.criterion != "none" && results.factors > 1;
  const Eigen::MatrixXd& pattern = results.rotation.pattern;
  const Eigen::MatrixXd& phi = results.rotation.phi;
  if (results.least_squares) {
    const std::string& criterion = options.rotation.criterion;
    if (results.factors == 1) {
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
  results.uniquenesses = Eigen::VectorXd::Ones(r.rows()) - results.communalities;
  results.complexity = hofmann_complexity(pattern);
  results.ss_loadings = (phi * pattern.transpose() * pattern).diagonal();
  results.residuals = r - model;
  results.statistics = compute_fit_statistics(r, pattern, phi, results.input.observations);
  if (options.scores) {
    results.score_weights = score_weights(r, pattern, phi, results.uniquenesses, *options.scores);
    if (*options.scores == score_method::regression)
      results.adequacy = regression_score_adequacy(r, results.rotation.structure);
  }
  return results;
}

efa_results run_efa(const efa_options& options) {
  if (ordinal_least_squares(options.method) && !options.polychoric) refuse_without_polychoric(options.method);
  efa_input input =
      options.correlations_file.empty()
          ? read_data_set(options.data_set, options.polychoric, ordinal_least_squares(options.method))
          : read_correlation_file(options.data_set, options.correlations_file, options.observations);
  return analyse_correlations(std::move(input), options);
}

}  // namespace tarvona
