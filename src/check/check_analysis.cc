#include "check/check_analysis.h"

#include <algorithm>
#include <cmath>

#include "check/correlation_eigenvalues.h"
#include "check/random_stream.h"
#include "polychoric/missing_answers.h"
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

// Parallel analysis of a polychoric matrix: each iteration shuffles every
// item's answers apart (its own random stream per iteration) and takes the
// polychoric matrix of the result, as psych's fa.parallel(cor = "poly").
parallel_result resampled_parallel(const check_results& results, const std::vector<double>& values,
                                   const check_options& options, bool factors) {
  const int n = results.data.observations;
  const int p = static_cast<int>(results.analysed.size());
  const int stride = results.data.variables;
  std::vector<double> shuffled(static_cast<std::size_t>(n) * static_cast<std::size_t>(p));
  std::vector<double> components, reduced;
  for (int iteration = 0; iteration < options.iterations; ++iteration) {
    random_stream stream(options.seed, static_cast<std::uint64_t>(iteration));
    for (int j = 0; j < p; ++j) {
      double* column = shuffled.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(n);
      const int variable = results.analysed[static_cast<std::size_t>(j)];
      for (int i = 0; i < n; ++i)
        column[i] = values[static_cast<std::size_t>(i) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(variable)];
      for (int i = n - 1; i > 0; --i) {
        const int other = static_cast<int>(stream.uniform() * (i + 1));
        std::swap(column[i], column[std::min(other, i)]);
      }
    }
    const polychoric_result drawn = polychoric_correlations(shuffled.data(), n, p, 1, n, results.names, options.threads);
    const Eigen::MatrixXd r = Eigen::Map<const Eigen::MatrixXd>(drawn.matrix.data(), p, p);
    const Eigen::VectorXd values_of_r = descending_eigenvalues(r);
    components.insert(components.end(), values_of_r.data(), values_of_r.data() + p);
    Eigen::VectorXd smc;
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

void count_factors(check_results& results, const check_options& options, const std::vector<double>* values) {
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
  results.parallel = values ? resampled_parallel(results, *values, options, factors) : parallel_analysis(settings);
  const bool simulated_factors = results.parallel.factors.size() == results.r.rows();
  results.parallel_components = leading_above(results.eigenvalues, results.parallel.components);
  if (factors && simulated_factors)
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

check_results analyse_data(data_table table, const check_options& options, const std::vector<double>* values) {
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
  results.pairwise_smoothed = smooth_pairwise_correlations(results.r, data.missing);
  if (options.polychoric && values) {
    // The analysed variables' columns: constant ones are only listed.
    const std::size_t n = static_cast<std::size_t>(data.observations);
    std::vector<double> columns(n * static_cast<std::size_t>(p));
    for (std::size_t j = 0; j < static_cast<std::size_t>(p); ++j)
      for (std::size_t i = 0; i < n; ++i)
        columns[j * n + i] = (*values)[i * static_cast<std::size_t>(data.variables) +
                                       static_cast<std::size_t>(results.analysed[j])];
    results.polychoric = polychoric_correlations(columns.data(), data.observations, static_cast<int>(p), 1,
                                                 static_cast<std::ptrdiff_t>(n), results.names, options.threads);
    for (Eigen::Index j = 0; j < p; ++j)
      for (Eigen::Index k = 0; k < p; ++k) results.r(j, k) = results.polychoric->matrix[static_cast<std::size_t>(j * p + k)];
  }
  find_notable_pairs(results);
  results.adequacy = assess_adequacy(results.r, data.observations);
  count_factors(results, options, options.polychoric ? values : nullptr);
  return results;
}

namespace {

// Keeps every observation of the pass, for the polychoric estimates and
// their resampling.
struct value_store : observation_visitor {
  std::vector<double> values;
  int variables = 0;
  void visit(std::string_view, const double* row) override { values.insert(values.end(), row, row + variables); }
};

}  // namespace

check_results run_check(const check_options& options) {
  data_request request;
  request.missing = options.missing;
  if (!options.polychoric)
    return analyse_data(read_data_file(data_file_name(options.data_set), request), options);
  data_file file(data_file_name(options.data_set));
  value_store store;
  store.variables = static_cast<int>(file.labels().size());
  request.visitor = &store;
  if (options.missing != missing_method::listwise)
    request.missing_refused =
        "--cor poly does not take missing answers yet (--missing listwise leaves "
        "such observations out)";
  data_table table = file.read(request);
  return analyse_data(std::move(table), options, &store.values);
}

}  // namespace tarvona
