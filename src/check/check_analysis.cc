/*
 * Turns a data set into the results of a check. run_check reads the file and, only for polychoric
 * correlations, keeps every observation in a value_store. analyse_data then splits constant from
 * analysed variables, copies the analysed variables' correlations into r and smooths pairwise
 * ones. It may then overwrite r with polychoric estimates, flags near-duplicate and isolated
 * variables, assesses adequacy and asks count_factors for the counts. The order matters: every
 * step after the polychoric one reads the final r, and count_factors also needs the squared
 * multiple correlations that assess_adequacy leaves in results.adequacy.
 */
#include "check/check_analysis.h"

#include <algorithm>
#include <cmath>

#include "factor_retention/factor_count.h"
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

// The counts of factor_retention, kept in the results under their names.
void suggest_counts(check_results& results, const check_options& options, const std::vector<double>* columns) {
  // The item columns are offered only when `columns` is given; otherwise count_factors gets
  // nullptr and no item data to resample.
  retention_options retention;
  retention.iterations = options.iterations;
  retention.quantile = options.quantile;
  retention.seed = options.seed;
  retention.threads = options.threads;
  const item_columns items{columns, results.data.observations, &results.names};
  factor_counts counts =
      count_factors(results.r, results.adequacy.smc, results.data.observations, retention, columns ? &items : nullptr);
  results.eigenvalues = std::move(counts.eigenvalues);
  results.reduced_eigenvalues = std::move(counts.reduced_eigenvalues);
  results.default_count = counts.default_count;
  results.parallel = std::move(counts.parallel);
  results.parallel_components = counts.parallel_components;
  results.parallel_factors = counts.parallel_factors;
  results.map = std::move(counts.map);
}

}  // namespace

// The start is the first index other than j, and only a strictly larger value replaces it, so ties
// keep the earliest; e.g. for j = 0 the search starts at 1.
int strongest_partner(const Eigen::MatrixXd& r, int j) {
  Eigen::Index partner = j == 0 ? 1 : 0;
  for (Eigen::Index k = 0; k < r.rows(); ++k) {
    if (k != j && std::abs(r(j, k)) > std::abs(r(j, partner))) partner = k;
  }
  return static_cast<int>(partner);
}

check_results analyse_data(data_table table, const check_options& options, const std::vector<double>* values) {
  check_results results;
  results.data = std::move(table);
  const data_table& data = results.data;
  // A standard deviation of exactly 0 marks a constant variable; it is only listed and gets no row
  // in r.
  for (int j = 0; j < data.variables; ++j) {
    (data.standard_deviations[static_cast<std::size_t>(j)] == 0.0 ? results.constant : results.analysed)
        .push_back(j);
  }
  // With fewer than two analysed variables r, names and everything after them stay empty.
  if (!results.analysable()) return results;
  const Eigen::Index p = static_cast<Eigen::Index>(results.analysed.size());
  results.r.resize(p, p);
  for (Eigen::Index j = 0; j < p; ++j) {
    results.names.push_back(
        data.labels[static_cast<std::size_t>(results.analysed[static_cast<std::size_t>(j)])]);
    // r is indexed by position in `analysed`, not by the variable's index in the file.
    for (Eigen::Index k = 0; k < p; ++k)
      results.r(j, k) = data.correlations(results.analysed[static_cast<std::size_t>(j)],
                                          results.analysed[static_cast<std::size_t>(k)]);
  }
  results.pairwise_smoothed = smooth_pairwise_correlations(results.r, data.missing);
  // With polychoric correlations: the analysed variables' columns (constant
  // ones are only listed), estimated and then resampled.
  std::vector<double> columns;
  // The observations arrive row-major with data.variables values per row; columns stores each
  // analysed variable's n values together, e.g. with n = 3, six variables and analysed[1] = 4,
  // columns[3 + i] = values[i * 6 + 4].
  if (options.polychoric && values) {
    const std::size_t n = static_cast<std::size_t>(data.observations);
    columns.resize(n * static_cast<std::size_t>(p));
    for (std::size_t j = 0; j < static_cast<std::size_t>(p); ++j)
      for (std::size_t i = 0; i < n; ++i)
        columns[j * n + i] = (*values)[i * static_cast<std::size_t>(data.variables) +
                                       static_cast<std::size_t>(results.analysed[j])];
    results.polychoric = polychoric_correlations(columns.data(), data.observations, static_cast<int>(p), 1,
                                                 static_cast<std::ptrdiff_t>(n), results.names, options.threads);
    // The polychoric matrix, row-major p x p, replaces r, so notable pairs, adequacy and factor
    // counts all use it.
    for (Eigen::Index j = 0; j < p; ++j)
      for (Eigen::Index k = 0; k < p; ++k) results.r(j, k) = results.polychoric->matrix[static_cast<std::size_t>(j * p + k)];
  }
  find_notable_pairs(results);
  results.adequacy = assess_adequacy(results.r, data.observations);
  suggest_counts(results, options, options.polychoric && values ? &columns : nullptr);
  return results;
}

namespace {

// Keeps every observation of the pass, for the polychoric estimates and
// their resampling.
struct value_store : observation_visitor {
  // Rows are appended in the order they are visited, `variables` values each, giving the row-major
  // layout analyse_data reads; `variables` must be set before the file is read.
  std::vector<double> values;
  int variables = 0;
  void visit(std::string_view, const double* row) override { values.insert(values.end(), row, row + variables); }
};

}  // namespace

check_results run_check(const check_options& options) {
  data_request request;
  request.threads = options.threads;
  request.missing = options.missing;
  // Without polychoric correlations no observations are kept.
  if (!options.polychoric)
    return analyse_data(read_data_file(data_file_name(options.data_set), request), options);
  data_file file(data_file_name(options.data_set));
  value_store store;
  store.variables = static_cast<int>(file.labels().size());
  request.visitor = &store;
  // Polychoric estimates take complete observations only, so any treatment of missing answers
  // other than listwise makes the read refuse them with this message.
  if (options.missing != missing_method::listwise)
    request.missing_refused =
        "--cor poly does not take missing answers yet (--missing listwise leaves "
        "such observations out)";
  data_table table = file.read(request);
  return analyse_data(std::move(table), options, &store.values);
}

}  // namespace tarvona
