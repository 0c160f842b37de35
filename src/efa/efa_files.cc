/*
 * Writes what tarvona-efa computed: labelled matrix files named BASE.EXTENSION in the output
 * directory, and one JSON document. write_matrix_files writes the polychoric matrix and pair
 * counts first when they apply, then the pattern, unrotated loadings, structure, phi, per-variable
 * values and residuals, returning the paths in that order; efa_json records that list under
 * "files". Every double that may be NaN or infinite goes through number, so JSON gets null
 * instead. An ordered_json keeps keys in the order they are set, so the document's layout follows
 * the code, and later assignments to a key replace earlier ones.
 */
#include "efa/efa_files.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "matrix/matrix.h"
#include "polychoric/missing_answers.h"
#include "polychoric/ordinal_data.h"

namespace tarvona {

namespace {

using json = nlohmann::ordered_json;

matrix labelled(const Eigen::MatrixXd& values, const std::vector<std::string>& rows,
                const std::vector<std::string>& columns) {
  // The label lists must hold at least as many entries as values has rows and columns; they are
  // indexed without a check.
  matrix out(static_cast<int>(values.rows()), static_cast<int>(values.cols()));
  for (int i = 0; i < out.nrows(); ++i) {
    out.setrowlab(i, rows[static_cast<std::size_t>(i)]);
    for (int j = 0; j < out.ncols(); ++j) out.at(i, j) = values(i, j);
  }
  for (int j = 0; j < out.ncols(); ++j) out.setcollab(j, columns[static_cast<std::size_t>(j)]);
  return out;
}

std::vector<std::string> factor_names(int factors) {
  std::vector<std::string> names;
  // Labels count from 1: Factor1, Factor2, ...
  for (int k = 0; k < factors; ++k) names.push_back("Factor" + std::to_string(k + 1));
  return names;
}

// JSON has no NaN or infinity, so a non-finite value is written as null.
json number(double value) { return std::isfinite(value) ? json(value) : json(nullptr); }

// An empty optional is written as null too.
json number(const std::optional<double>& value) { return value ? number(*value) : json(nullptr); }

json vector_json(const Eigen::VectorXd& values) {
  json out = json::array();
  for (Eigen::Index i = 0; i < values.size(); ++i) out.push_back(number(values(i)));
  return out;
}

json matrix_json(const Eigen::MatrixXd& values) {
  json out = json::array();
  // One inner array per row, so matrices read as rows of columns.
  for (Eigen::Index i = 0; i < values.rows(); ++i) out.push_back(vector_json(values.row(i).transpose()));
  return out;
}

json bounds_json(const matrix_intervals& values, bool vector) {
  // With vector set, only the first column of the bounds is written, as a flat array.
  if (vector) return {{"lower", vector_json(values.lower.col(0))}, {"upper", vector_json(values.upper.col(0))}};
  return {{"lower", matrix_json(values.lower)}, {"upper", matrix_json(values.upper)}};
}

// "intervals" and "standard_errors": null without a bootstrap.
void add_intervals_json(json& document, const std::optional<solution_intervals>& intervals) {
  if (!intervals) {
    // Both keys are always present, null without a bootstrap, so readers need not test for them.
    document["intervals"] = nullptr;
    document["standard_errors"] = nullptr;
    return;
  }
  json fit_bounds = json::object(), fit_errors = json::object();
  // Each fit index is keyed by its own name, its bounds in "intervals" and its standard error in
  // "standard_errors".
  for (const index_interval& index : intervals->fit) {
    fit_bounds[index.name] = {{"lower", number(index.lower)}, {"upper", number(index.upper)}};
    fit_errors[index.name] = number(index.standard_error);
  }
  document["intervals"] = {{"level", intervals->level},
                           {"method", intervals->method},
                           {"replicates", intervals->replicates},
                           {"left_out", intervals->left_out},
                           {"not_converged", intervals->not_converged},
                           {"not_aligned", intervals->not_aligned},
                           {"failed", intervals->failed},
                           {"loadings", bounds_json(intervals->loadings, false)},
                           {"phi", bounds_json(intervals->phi, false)},
                           {"communalities", bounds_json(intervals->communalities, true)},
                           {"fit", fit_bounds}};
  document["standard_errors"] = {{"method", "bootstrap standard deviation"},
                                 {"loadings", matrix_json(intervals->loadings.standard_errors)},
                                 {"phi", matrix_json(intervals->phi.standard_errors)},
                                 {"communalities", vector_json(intervals->communalities.standard_errors.col(0))},
                                 {"fit", fit_errors}};
}

}  // namespace

std::string output_path(const efa_options& options, const std::string& base, const std::string& extension) {
  const std::string name = base + "." + extension;
  // With "." the bare name is returned; otherwise a "/" is added unless the directory already ends
  // with one. "out" and "out/" both give "out/SURVEY.epa". back() needs a non-empty directory,
  // which the command line refuses to be empty.
  if (options.output_dir == ".") return name;
  return options.output_dir + (options.output_dir.back() == '/' ? "" : "/") + name;
}

std::vector<std::string> write_matrix_files(const efa_results& results, const efa_options& options) {
  const std::vector<std::string>& names = results.input.names;
  const std::vector<std::string> factors = factor_names(results.factors);
  const std::string& base = results.input.base;
  // Columns h2, u2 and com, labelled so below.
  Eigen::MatrixXd per_variable(names.size(), 3);
  per_variable.col(0) = results.communalities;
  per_variable.col(1) = results.uniquenesses;
  per_variable.col(2) = results.complexity;
  // The array's order is the order the files are written and listed in.
  const std::pair<const char*, matrix> files[] = {
      {"epa", labelled(results.rotation.pattern, names, factors)},
      {"eun", labelled(results.fit.loadings, names, factors)},
      {"est", labelled(results.rotation.structure, names, factors)},
      {"eph", labelled(results.rotation.phi, factors, factors)},
      {"ecu", labelled(per_variable, names, {"h2", "u2", "com"})},
      {"ere", labelled(results.residuals, names, names)},
  };
  std::vector<std::string> written;
  // pcr only with polychoric correlations; pwn below only when the data had missing values.
  if (results.input.polychoric) {
    written.push_back(output_path(options, base, "pcr"));
    write_correlation_file(results.input.polychoric->matrix, names, written.back());
  }
  if (results.input.missing.any) {
    written.push_back(output_path(options, base, "pwn"));
    write_pair_count_file(results.input.missing, names, written.back());
  }
  for (const auto& [extension, values] : files) {
    written.push_back(output_path(options, base, extension));
    values.write_file(written.back());
  }
  return written;
}

namespace {

json test_json(const least_squares_test& test) {
  json out;
  out["chi_square"] = test.chi_square;
  out["df"] = test.df;
  out["p_value"] = number(test.p_value);
  out["cfi"] = test.cfi;
  out["tli"] = test.tli;
  out["rmsea"] = test.rmsea;
  // The interval is written as a two-element array, lower then upper.
  out["rmsea_ci"] = json::array({test.rmsea_lower, test.rmsea_upper});
  out["null_chi_square"] = test.baseline_chi_square;
  out["null_df"] = test.baseline_df;
  return out;
}

// dwls and uls: the chi-square and the indices made from it are the
// least-squares test's (lavaan's), the mean- and variance-adjusted ones
// under "scaled"; the likelihood-based objective and BIC do not apply.
void add_least_squares_fit(json& fit, const least_squares_statistics& statistics, fit_method method) {
  const json standard = test_json(statistics.standard);
  // The least-squares test's keys overwrite the likelihood-based ones efa_json set before, so
  // chi_square, df, p_value and the indices come from the weighed fit.
  for (const auto& [key, value] : standard.items()) fit[key] = value;
  fit["estimator"] = method == fit_method::dwls ? "WLSMV" : "ULSMV";
  fit["objective"] = statistics.objective;
  // BIC rests on a likelihood, which these fits do not have: null.
  fit["bic"] = nullptr;
  fit["srmr"] = statistics.srmr;
  json scaled = test_json(statistics.scaled);
  scaled["scaling_factor"] = statistics.scaling_factor;
  scaled["shift"] = statistics.shift;
  fit["scaled"] = scaled;
}

}  // namespace

std::string efa_json(const efa_results& results, const efa_options& options,
                     const std::vector<std::string>& files) {
  const rotation_options& rotation = options.rotation;
  json settings;
  settings["method"] = std::string(fit_method_name(results.fit.method));
  settings["rotation"] = rotation.criterion;
  settings["gamma"] = rotation.gamma;
  settings["epsilon"] = rotation.epsilon;
  settings["kappa"] = rotation.kappa;
  settings["normalize"] = rotation.normalize ? json(*rotation.normalize) : json(nullptr);
  settings["max_iterations"] = rotation.max_iterations;
  settings["starts"] = rotation.starts;
  settings["seed"] = rotation.seed;
  settings["scores"] = options.scores ? json(std::string(score_method_name(*options.scores))) : json(nullptr);

  const fit_statistics& statistics = results.statistics;
  json fit;
  fit["objective"] = number(statistics.objective);
  fit["chi_square"] = number(statistics.chi_square);
  fit["df"] = statistics.df;
  fit["p_value"] = number(statistics.p_value);
  fit["rmsea"] = number(statistics.rmsea);
  fit["rmsea_ci"] = json::array({number(statistics.rmsea_lower), number(statistics.rmsea_upper)});
  fit["tli"] = number(statistics.tli);
  fit["cfi"] = number(statistics.cfi);
  fit["bic"] = number(statistics.bic);
  fit["rmsr"] = number(statistics.rmsr);
  fit["empirical_chi_square"] = number(statistics.empirical_chi_square);
  fit["null_chi_square"] = number(statistics.null_chi_square);
  fit["null_df"] = statistics.null_df;
  fit["not_defined"] =
      statistics.undefined_reason.empty() ? json(nullptr) : json(statistics.undefined_reason);
  if (results.least_squares) add_least_squares_fit(fit, *results.least_squares, results.fit.method);

  const double p = static_cast<double>(results.input.names.size());
  // Each factor's share of the p variables' total variance, summed running below; ss_loadings 2.0
  // and 1.0 with p = 10 give 0.2 and 0.1, cumulative 0.2 and 0.3.
  Eigen::VectorXd proportion = results.ss_loadings / p;
  Eigen::VectorXd cumulative = proportion;
  for (Eigen::Index k = 1; k < cumulative.size(); ++k) cumulative(k) += cumulative(k - 1);
  json heywood = json::array();
  // The fit reports Heywood cases as variable indices; they are written by name.
  for (int variable : results.fit.heywood)
    heywood.push_back(results.input.names[static_cast<std::size_t>(variable)]);

  json document;
  document["data_set"] = results.input.base;
  document["source"] = results.input.source;
  document["settings"] = settings;
  // The method is repeated at the top level besides under "settings".
  document["method"] = settings["method"];
  document["rotation"] = rotation.criterion;
  document["oblique"] = !results.rotation.orthogonal;
  document["factors"] = results.factors;
  document["factors_chosen_by"] = results.factors_from_parallel ? "parallel analysis" : "--factors";
  document["observations"] = results.input.observations;
  document["variables"] = results.input.names;
  // A matrix given by --correlations may hold either kind: null.
  document["correlation"] = results.input.from_data ? json("pearson") : json(nullptr);
  if (results.input.polychoric) add_polychoric_json(document, *results.input.polychoric, results.input.names);
  // Only data read from the data set have a "missing" entry; a matrix file has no missing values.
  if (results.input.from_data)
    document["missing"] =
        missing_json(results.input.missing, results.input.names, results.input.pairwise_smoothed);
  document["loadings"] = matrix_json(results.rotation.pattern);
  document["unrotated_loadings"] = matrix_json(results.fit.loadings);
  document["structure"] = matrix_json(results.rotation.structure);
  document["phi"] = matrix_json(results.rotation.phi);
  document["communalities"] = vector_json(results.communalities);
  document["uniquenesses"] = vector_json(results.uniquenesses);
  document["complexity"] = vector_json(results.complexity);
  document["ss_loadings"] = vector_json(results.ss_loadings);
  document["proportion_variance"] = vector_json(proportion);
  document["cumulative_variance"] = vector_json(cumulative);
  document["converged"] = results.fit.converged;
  document["iterations"] = results.fit.iterations;
  document["rotation_converged"] = results.rotation.converged;
  document["rotation_iterations"] = results.rotation.iterations;
  document["rotation_normalized"] = results.rotation.normalized;
  document["rotation_criterion"] = number(results.rotation.criterion_value);
  document["rotation_starts"] = results.rotation.starts;
  document["rotation_starts_at_minimum"] = results.rotation.starts_at_minimum;
  document["heywood"] = heywood;
  document["fit"] = fit;
  if (results.adequacy) {
    document["score_adequacy"] = {
        {"correlation", vector_json(results.adequacy->correlation)},
        {"r_squared", vector_json(results.adequacy->r_squared)},
        {"minimum_correlation", vector_json(results.adequacy->minimum_correlation)}};
  } else {
    // Null unless regression scores were asked for.
    document["score_adequacy"] = nullptr;
  }
  document["determinacy"] = vector_json(results.determinacy);
  // Sets "standard_errors" to null or to the bootstrap's; the step below may then replace a null
  // with the robust ones, so this order matters.
  add_intervals_json(document, results.intervals);
  // dwls and uls: the robust standard errors, unless a bootstrap gave its own.
  if (results.least_squares && !results.intervals) {
    document["standard_errors"] =
        results.standard_errors ? json{{"loadings", matrix_json(results.standard_errors->loadings)},
                                       {"phi", matrix_json(results.standard_errors->phi)}}
                                : json(nullptr);
  }
  document["residuals"] = matrix_json(results.residuals);
  document["files"] = files;
  // Labels are bytes, not text: one that is not UTF-8 is written with
  // U+FFFD in place of its stray bytes rather than ending the run.
  return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace tarvona
