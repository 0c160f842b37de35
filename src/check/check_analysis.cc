#include "check/check_analysis.h"

#include <algorithm>
#include <cmath>

#include "check/correlation_eigenvalues.h"
#include "run/data_set_name.h"
#include "run/fatal_error.h"

namespace tarvona {

namespace {

void find_notable_pairs(check_results& results) {
  const Eigen::Index p = results.r.rows();
  for (Eigen::Index j = 0; j < p; ++j) {
    double largest = 0.0;
    for (Eigen::Index k = 0; k < p; ++k) {
      if (k == j) continue;
      const double size = std::abs(results.r(j, k));
      largest = std::max(largest, size);
      if (k > j && size >= near_duplicate_correlation)
        results.near_duplicates.emplace_back(static_cast<int>(j), static_cast<int>(k));
    }
    if (largest < isolated_correlation) results.isolated.push_back(static_cast<int>(j));
  }
}

void count_factors(check_results& results, const check_options& options) {
  results.eigenvalues = descending_eigenvalues(results.r);
  results.default_count = default_rule_count(results.r);
  const bool factors = results.adequacy.smc.size() == results.r.rows();
  if (factors)
    results.reduced_eigenvalues = descending_eigenvalues(with_diagonal(results.r, results.adequacy.smc));

  parallel_settings settings;
  settings.observations = results.data.observations;
  settings.variables = static_cast<int>(results.r.rows());
  settings.iterations = options.iterations;
  settings.quantile = options.quantile;
  settings.seed = options.seed;
  settings.threads = options.threads;
  settings.factors = factors;
  results.parallel = parallel_analysis(settings);
  results.parallel_components = leading_above(results.eigenvalues, results.parallel.components);
  if (factors)
    results.parallel_factors = leading_above(results.reduced_eigenvalues, results.parallel.factors);
  results.map = minimum_average_partial(results.r);
}

}  // namespace

int strongest_partner(const Eigen::MatrixXd& r, int j) {
  Eigen::Index partner = j == 0 ? 1 : 0;
  for (Eigen::Index k = 0; k < r.rows(); ++k) {
    if (k != j && std::abs(r(j, k)) > std::abs(r(j, partner))) partner = k;
  }
  return static_cast<int>(partner);
}

std::string data_file_name(const std::string& data_set) { return data_set_base_name(data_set) + ".dat"; }

check_results analyse_data(data_table table, const check_options& options) {
  check_results results;
  results.data = std::move(table);
  const data_table& data = results.data;
  for (int j = 0; j < data.variables; ++j) {
    (data.standard_deviations[static_cast<std::size_t>(j)] == 0.0 ? results.constant : results.analysed)
        .push_back(j);
  }
  if (!results.analysable()) return results;
  const Eigen::Index p = static_cast<Eigen::Index>(results.analysed.size());
  results.r.resize(p, p);
  for (Eigen::Index j = 0; j < p; ++j) {
    results.names.push_back(
        data.labels[static_cast<std::size_t>(results.analysed[static_cast<std::size_t>(j)])]);
    for (Eigen::Index k = 0; k < p; ++k)
      results.r(j, k) = data.correlations(results.analysed[static_cast<std::size_t>(j)],
                                          results.analysed[static_cast<std::size_t>(k)]);
  }
  find_notable_pairs(results);
  results.adequacy = assess_adequacy(results.r, data.observations);
  count_factors(results, options);
  return results;
}

check_results run_check(const check_options& options) {
  return analyse_data(read_data_file(data_file_name(options.data_set)), options);
}

}  // namespace tarvona
