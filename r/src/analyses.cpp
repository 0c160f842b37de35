// The R package's glue: converts R matrices into the analysis library's
// inputs, runs the analyses the companions run and hands their results back
// as plain lists; the R code shapes them into psych's objects. Every error
// of the library becomes an R error carrying its message, and R's interrupt
// is checked between the stages of an analysis.
#include <Rcpp.h>

#include <Eigen/Dense>
#include <algorithm>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "data_set/data_table.h"
#include "efa/correlation_input.h"
#include "efa/efa_analysis.h"
#include "factor_retention/adequacy.h"
#include "polychoric/polychoric_matrix.h"
#include "run/worker_threads.h"

namespace {

using namespace tarvona;

// Every error of the library is a std::exception carrying its message,
// which Rcpp turns into an R condition; nothing below prints.
std::vector<std::string> column_names(const Rcpp::NumericMatrix& values) {
  // Column names come from the matrix's dimnames when it has column names; otherwise they are V1,
  // V2 and so on, so a 3-column matrix without names gives V1, V2, V3.
  std::vector<std::string> names;
  const Rcpp::List dimnames = values.attr("dimnames");
  if (dimnames.size() == 2 && !Rf_isNull(dimnames[1])) {
    const Rcpp::CharacterVector given = dimnames[1];
    for (R_xlen_t j = 0; j < given.size(); ++j) names.emplace_back(given[j]);
  } else {
    for (int j = 0; j < values.ncol(); ++j) names.push_back("V" + std::to_string(j + 1));
  }
  return names;
}

// An R matrix is stored by columns.
data_in_memory view_of(const Rcpp::NumericMatrix& values) {
  // The view points into R's own storage and nothing is copied, so the matrix must stay alive
  // while the view is read.
  data_in_memory view;
  view.values = values.begin();
  view.observations = values.nrow();
  view.variables = values.ncol();
  // In a 100 by 5 R matrix, element (i, j) sits at i + 100 j, hence row_stride 1 and column_stride
  // equal to nrow.
  view.row_stride = 1;
  view.column_stride = values.nrow();
  view.labels = column_names(values);
  return view;
}

// Copies element by element, so the R matrix matches m whatever Eigen's storage order.
Rcpp::NumericMatrix to_r(const Eigen::MatrixXd& m) {
  Rcpp::NumericMatrix out(static_cast<int>(m.rows()), static_cast<int>(m.cols()));
  for (Eigen::Index j = 0; j < m.cols(); ++j)
    for (Eigen::Index i = 0; i < m.rows(); ++i) out(static_cast<int>(i), static_cast<int>(j)) = m(i, j);
  return out;
}

// Reads a flat vector row after row, as the polychoric results are laid out: element (i, j) is at
// i * p + j.
Rcpp::NumericMatrix to_r(const std::vector<double>& row_major, int p) {
  Rcpp::NumericMatrix out(p, p);
  for (int i = 0; i < p; ++i)
    for (int j = 0; j < p; ++j) out(i, j) = row_major[static_cast<std::size_t>(i) * p + j];
  return out;
}

Rcpp::NumericVector to_r(const Eigen::VectorXd& v) { return Rcpp::NumericVector(v.data(), v.data() + v.size()); }

// An absent statistic becomes NA_real_ rather than a number.
SEXP optional_value(const std::optional<double>& value) {
  return Rcpp::wrap(value ? *value : NA_REAL);
}

polychoric_result polychoric_of(const data_in_memory& view) {
  // R passes no thread count, so every polychoric estimate here uses worker_threads().
  return polychoric_correlations(view.values, view.observations, view.variables, view.row_stride,
                                 view.column_stride, view.labels, worker_threads());
}

// Returns rho and estimates as p by p R matrices read row after row, one threshold vector per
// variable in a list, and the observation count as a double.
Rcpp::List polychoric_list(const polychoric_result& result, int p) {
  Rcpp::List thresholds(p);
  for (int j = 0; j < p; ++j) thresholds[j] = Rcpp::wrap(result.thresholds[static_cast<std::size_t>(j)]);
  return Rcpp::List::create(Rcpp::Named("rho") = to_r(result.matrix, p),
                            Rcpp::Named("estimates") = to_r(result.estimates, p),
                            Rcpp::Named("thresholds") = thresholds, Rcpp::Named("smoothed") = result.smoothed,
                            Rcpp::Named("observations") = static_cast<double>(result.observations));
}

efa_options fit_options(int factors, const std::string& fm, const Rcpp::List& rotation,
                        const std::string& scores) {
  efa_options options;
  options.data_set = "data";
  options.factors = factors;
  // Unlike the Python binding, no thread count is set on these options, and unknown methods raise
  // an R error with this message.
  if (!parse_fit_method(fm, options.method)) throw std::invalid_argument("not a method (minres, ml, pa, pc): " + fm);
  // An empty scores string leaves options.scores unset; fit_list then adds weights only when the
  // results carry some.
  if (!scores.empty()) {
    score_method method = score_method::regression;
    if (!parse_score_method(scores, method)) throw std::invalid_argument("not a score method: " + scores);
    options.scores = method;
  }
  rotation_options& chosen = options.rotation;
  // rotate is always read; every other entry is read only when present, and R's maxit fills
  // max_iterations.
  chosen.criterion = Rcpp::as<std::string>(rotation["rotate"]);
  if (rotation.containsElementNamed("gamma")) chosen.gamma = Rcpp::as<double>(rotation["gamma"]);
  if (rotation.containsElementNamed("kappa")) chosen.kappa = Rcpp::as<double>(rotation["kappa"]);
  if (rotation.containsElementNamed("normalize")) chosen.normalize = Rcpp::as<bool>(rotation["normalize"]);
  if (rotation.containsElementNamed("epsilon")) chosen.epsilon = Rcpp::as<double>(rotation["epsilon"]);
  if (rotation.containsElementNamed("maxit")) chosen.max_iterations = Rcpp::as<int>(rotation["maxit"]);
  if (rotation.containsElementNamed("starts")) chosen.starts = Rcpp::as<int>(rotation["starts"]);
  return options;
}

Rcpp::List fit_list(const efa_results& results) {
  const fit_statistics& s = results.statistics;
  Rcpp::List out = Rcpp::List::create(
      Rcpp::Named("r") = to_r(results.input.r), Rcpp::Named("unrotated") = to_r(results.fit.loadings),
      Rcpp::Named("pattern") = to_r(results.rotation.pattern), Rcpp::Named("phi") = to_r(results.rotation.phi),
      Rcpp::Named("structure") = to_r(results.rotation.structure),
      Rcpp::Named("transformation") = to_r(results.rotation.transformation),
      Rcpp::Named("orthogonal") = results.rotation.orthogonal,
      Rcpp::Named("communalities") = to_r(results.communalities),
      Rcpp::Named("uniquenesses") = to_r(results.uniquenesses),
      Rcpp::Named("complexity") = to_r(results.complexity),
      Rcpp::Named("fit_converged") = results.fit.converged, Rcpp::Named("fit_iterations") = results.fit.iterations,
      Rcpp::Named("rotation_converged") = results.rotation.converged,
      Rcpp::Named("rotation_iterations") = results.rotation.iterations,
      Rcpp::Named("observations") = results.input.observations);
  // weights is added to the list only when the results hold score weights.
  if (results.score_weights.size() > 0) out["weights"] = to_r(results.score_weights);
  // Statistics that may be absent come back as NA; dof, rms, chi, null.model and null.dof are
  // always filled.
  out["statistics"] = Rcpp::List::create(
      Rcpp::Named("dof") = s.df, Rcpp::Named("objective") = optional_value(s.objective),
      Rcpp::Named("STATISTIC") = optional_value(s.chi_square), Rcpp::Named("PVAL") = optional_value(s.p_value),
      Rcpp::Named("RMSEA") = optional_value(s.rmsea), Rcpp::Named("RMSEA.lower") = optional_value(s.rmsea_lower),
      Rcpp::Named("RMSEA.upper") = optional_value(s.rmsea_upper), Rcpp::Named("TLI") = optional_value(s.tli),
      Rcpp::Named("BIC") = optional_value(s.bic), Rcpp::Named("rms") = s.rmsr,
      Rcpp::Named("chi") = s.empirical_chi_square, Rcpp::Named("null.model") = s.null_objective,
      Rcpp::Named("null.dof") = s.null_df, Rcpp::Named("null.chisq") = optional_value(s.null_chi_square));
  return out;
}

// Copies column by column into a new Eigen matrix of the same shape.
Eigen::MatrixXd from_r(const Rcpp::NumericMatrix& r) {
  Eigen::MatrixXd out(r.nrow(), r.ncol());
  for (int j = 0; j < r.ncol(); ++j)
    for (int i = 0; i < r.nrow(); ++i) out(i, j) = r(i, j);
  return out;
}

}  // namespace

// Bartlett's test, the KMO measure and each variable's MSA of a correlation
// matrix of `observations` observations, as tarvona-check reports them.
// [[Rcpp::export(.adequacy)]]
Rcpp::List adequacy(Rcpp::NumericMatrix r, int observations) {
  // Non-square matrices and those under 2 by 2 both raise the same message.
  if (r.nrow() != r.ncol() || r.nrow() < 2) throw std::invalid_argument("the correlation matrix must be square");
  const Eigen::MatrixXd matrix_values = from_r(r);
  // std::invoke simply runs the lambda at once, keeping the library calls in one block.
  return std::invoke([&] {
    const adequacy_result result = assess_adequacy(matrix_values, observations);
    // kmo is NA when the matrix is singular; msa and Bartlett's results are returned either way.
    return Rcpp::List::create(
        Rcpp::Named("singular") = result.singular(), Rcpp::Named("kmo") = result.singular() ? NA_REAL : result.kmo,
        Rcpp::Named("msa") = to_r(result.msa), Rcpp::Named("bartlett_defined") = result.bartlett_defined,
        Rcpp::Named("chisq") = result.chi_square, Rcpp::Named("df") = result.degrees_of_freedom,
        Rcpp::Named("p.value") = result.p_value);
  });
}

// [[Rcpp::export(.fa_data)]]
Rcpp::List fa_data(Rcpp::NumericMatrix values, int factors, std::string fm, Rcpp::List rotation, bool poly,
                   std::string scores) {
  // Options are parsed first, so a bad method or score name fails before the data is read.
  const efa_options options = fit_options(factors, fm, rotation, scores);
  const data_in_memory view = view_of(values);
  return std::invoke([&] {
    data_request request;
    request.threads = worker_threads();
    // The correlations read from the table are the default input; with poly set they are replaced
    // below.
    efa_input input = input_from_table(read_data_in_memory(view, request), "data");
    Rcpp::List polychoric;
    if (poly) {
      // R's interrupt is checked before the polychoric estimation and again before the fit.
      Rcpp::checkUserInterrupt();
      polychoric_result estimated = polychoric_of(view);
      const Eigen::Index p = static_cast<Eigen::Index>(input.names.size());
      for (Eigen::Index j = 0; j < p; ++j)
        for (Eigen::Index k = 0; k < p; ++k) input.r(j, k) = estimated.matrix[static_cast<std::size_t>(j * p + k)];
      // The R list is built from estimated before it is moved into input.
      polychoric = polychoric_list(estimated, static_cast<int>(p));
      input.polychoric = std::move(estimated);
    }
    Rcpp::checkUserInterrupt();
    Rcpp::List out = fit_list(analyse_correlations(std::move(input), options));
    // Added after the fit, so only poly fits carry a polychoric element.
    if (poly) out["polychoric"] = polychoric;
    return out;
  });
}

// [[Rcpp::export(.fa_correlations)]]
Rcpp::List fa_correlations(Rcpp::NumericMatrix r, int observations, int factors, std::string fm,
                           Rcpp::List rotation, std::string scores) {
  const efa_options options = fit_options(factors, fm, rotation, scores);
  const int p = r.nrow();
  // Options are parsed before the shape is checked, so a bad method raises first.
  if (p != r.ncol()) throw std::invalid_argument("the correlation matrix must be square");
  Eigen::MatrixXd matrix_values(p, p);
  for (int i = 0; i < p; ++i)
    for (int j = 0; j < p; ++j) matrix_values(i, j) = r(i, j);
  // Names come from the matrix's column names or default to V1, V2 and so on.
  std::vector<std::string> names = column_names(r);
  return std::invoke([&] {
    efa_input input = input_from_matrix(std::move(matrix_values), std::move(names), observations, "data", "");
    return fit_list(analyse_correlations(std::move(input), options));
  });
}

// [[Rcpp::export(.polychoric)]]
Rcpp::List polychoric(Rcpp::NumericMatrix values) {
  const data_in_memory view = view_of(values);
  // Returns the same list that fa_data stores under polychoric when poly is set.
  return std::invoke([&] { return polychoric_list(polychoric_of(view), view.variables); });
}

// [[Rcpp::export(.pearson)]]
Rcpp::NumericMatrix pearson(Rcpp::NumericMatrix values) {
  const data_in_memory view = view_of(values);
  return std::invoke([&] {
    data_request request;
    request.threads = worker_threads();
    // Correlations from the table, computed on worker_threads() threads with the request's other
    // settings left at their defaults.
    return to_r(read_data_in_memory(view, request).correlations);
  });
}
