/*
 * Reads the efa JSON file into an efa_solution, checking each field as it goes. The first problem
 * throws report_error, naming the path and the field. A missing file gives nullopt rather than an
 * error. Matrices and lists are read against p (the number of variables) and k (the factors), so
 * the section code can index them by variable and factor without further checks.
 */
#include "web_report/efa_solution.h"

#include <cmath>
#include <filesystem>
#include <tuple>

#include "web_report/json_fields.h"
#include "web_report/report_error.h"

namespace tarvona::web_report {

// Scans every cell of phi. Any nonzero off-diagonal value, even one as small as 1e-12, makes the
// solution oblique, and an empty phi gives false.
bool efa_solution::oblique() const {
  for (std::size_t j = 0; j < phi.size(); ++j) {
    for (std::size_t k = 0; k < phi[j].size(); ++k) {
      if (j != k && phi[j][k] != 0.0) return true;
    }
  }
  return false;
}

std::string efa_file_name(const std::string& base) { return base + ".efa.json"; }

std::optional<efa_solution> read_efa_solution(const std::string& path) {
  std::error_code error;
  // The error_code overload returns false when the check itself fails, so such a failure also
  // yields nullopt instead of throwing.
  if (!std::filesystem::exists(path, error)) return std::nullopt;
  const json document = read_json_file(path);
  efa_solution solution;
  solution.method = text_field(document, "method", path);
  solution.rotation = text_field(document, "rotation", path);
  solution.factors = integer_field(document, "factors", path);
  solution.observations = integer_field(document, "observations", path);
  solution.variables = text_list(document, "variables", path);
  const int p = static_cast<int>(solution.variables.size());
  // The field is optional; if it is absent or not a string, correlation stays empty and no
  // thresholds are read.
  if (document.contains("correlation") && document["correlation"].is_string())
    solution.correlation = document["correlation"].get<std::string>();
  if (solution.correlation == "polychoric") {
    if (!document.contains("thresholds") || !document["thresholds"].is_object())
      throw report_error{path + ": \"thresholds\" is missing"};
    for (const std::string& variable : solution.variables) {
      // A variable missing from the object becomes a null json. That fails the is_array check and
      // throws.
      const json& list = document["thresholds"].contains(variable) ? document["thresholds"][variable] : json();
      if (!list.is_array()) throw report_error{path + ": \"thresholds\" has no list for " + variable};
      std::vector<double> values;
      for (const json& value : list) {
        if (!value.is_number()) throw report_error{path + ": a threshold of " + variable + " is not a number"};
        values.push_back(value.get<double>());
      }
      // Lists are pushed in variable order, and an empty list is accepted.
      solution.thresholds.push_back(std::move(values));
    }
    // Set only when the key is present, boolean and true; any other value leaves false.
    solution.smoothed = document.contains("smoothed") && document["smoothed"].is_boolean() &&
                        document["smoothed"].get<bool>();
  }
  const int k = solution.factors;
  // This is checked before any matrix is read, since p and k give the expected sizes.
  if (k < 1 || p < 1) throw report_error{path + ": \"factors\" and \"variables\" must not be empty"};
  solution.loadings = number_matrix(document, "loadings", p, k, path);
  solution.unrotated_loadings = number_matrix(document, "unrotated_loadings", p, k, path);
  solution.structure = number_matrix(document, "structure", p, k, path);
  solution.phi = number_matrix(document, "phi", k, k, path);
  solution.communalities = number_list(document, "communalities", p, path);
  solution.uniquenesses = number_list(document, "uniquenesses", p, path);
  solution.complexity = number_list(document, "complexity", p, path);
  solution.ss_loadings = number_list(document, "ss_loadings", k, path);
  solution.converged = bool_field(document, "converged", path);
  solution.iterations = integer_field(document, "iterations", path);

  // This prefix puts the fit object into the messages about its fields.
  const std::string where = path + ", \"fit\"";
  if (!document.contains("fit")) throw report_error{path + ": \"fit\" is missing"};
  const json& fit = document["fit"];
  efa_fit& f = solution.fit;
  f.objective = number_field(fit, "objective", where);
  f.chi_square = number_field(fit, "chi_square", where);
  f.df = number_field(fit, "df", where);
  f.p_value = number_field(fit, "p_value", where);
  f.rmsea = number_field(fit, "rmsea", where);
  std::tie(f.rmsea_low, f.rmsea_high) = interval_field(fit, "rmsea_ci", where);
  f.tli = number_field(fit, "tli", where);
  f.bic = number_field(fit, "bic", where);
  f.rmsr = number_field(fit, "rmsr", where);
  f.empirical_chi_square = number_field(fit, "empirical_chi_square", where);
  f.null_chi_square = number_field(fit, "null_chi_square", where);
  f.null_df = number_field(fit, "null_df", where);
  // Told by tarvona-efa, but not needed to show the solution.
  if (document.contains("heywood") && !document["heywood"].is_null())
    solution.heywood = text_list(document, "heywood", path);
  // The reason is kept only when it is a string; otherwise the section writes a generic note.
  if (fit.contains("not_defined") && fit["not_defined"].is_string())
    solution.undefined_reason = fit["not_defined"].get<std::string>();
  return solution;
}

}  // namespace tarvona::web_report
