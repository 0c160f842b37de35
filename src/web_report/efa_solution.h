// The common-factor solution tarvona-efa leaves in BASE.efa.json: its
// settings, the rotated pattern with the unrotated loadings, the structure
// and the factor correlations, each variable's h2, u2 and complexity, and
// the fit. Matrices have their rows in the data set's variable order.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvona::web_report {

/// The fit statistics; NaN where tarvona-efa wrote null (not defined).
struct efa_fit {
  double objective = 0, chi_square = 0, df = 0, p_value = 0, rmsea = 0, rmsea_low = 0, rmsea_high = 0;
  double tli = 0, bic = 0, rmsr = 0, empirical_chi_square = 0, null_chi_square = 0, null_df = 0;
};

struct efa_solution {
  std::string method;
  std::string rotation;
  /// "pearson" or "polychoric"; empty when the file does not say (a
  /// matrix given by --correlations, or an older file).
  std::string correlation;
  /// With polychoric correlations: each variable's thresholds, in order.
  std::vector<std::vector<double>> thresholds;
  bool smoothed = false;
  int factors = 0;
  long long observations = 0;
  std::vector<std::string> variables;
  std::vector<std::vector<double>> loadings;  ///< p x K, rotated
  std::vector<std::vector<double>> unrotated_loadings;
  std::vector<std::vector<double>> structure;
  std::vector<std::vector<double>> phi;  ///< K x K
  std::vector<double> communalities;
  std::vector<double> uniquenesses;
  std::vector<double> complexity;
  std::vector<double> ss_loadings;
  bool converged = true;
  int iterations = 0;
  efa_fit fit;
  std::vector<std::string> heywood;  ///< variables at a Heywood case, when the file names them
  std::string undefined_reason;      ///< why some fit statistics are not defined, when it says

  /// True when some factor correlation off the diagonal is not 0.
  bool oblique() const;
};

/// The file's name for the data set's base name: BASE.efa.json.
std::string efa_file_name(const std::string& base);

/// The solution in `path`, or nothing when there is no such file; throws
/// report_error when it is there but damaged.
std::optional<efa_solution> read_efa_solution(const std::string& path);

}  // namespace tarvona::web_report
