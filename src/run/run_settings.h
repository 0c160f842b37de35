// The one program-wide record of analysis options. The command line fills it;
// afterwards only the run sequence and the extraction stage change it.
#pragma once

#include <string>

namespace tarvona {

struct run_settings {
  char analysis_type = 'P';  ///< 'P' principal components, 'I' image, 'F' iterated principal factors
  std::string base_name;     ///< prefix of the raw data file and of every result file
  std::string data_name;     ///< the data set's display name; never switched to "qdata"
  std::string membership_name = "membership.dat";
  bool rotate = false;
  bool compute_scores = false;
  int max_factors = -1;  ///< -1: as many as variables; after extraction, the number retained
  double min_eigenvalue = 1.0;
  bool continuous_report = false;
  int max_iterations = 100;
  char prior_estimate = 'S';  ///< '1' one, 'C' largest correlation, 'S' squared multiple correlation
  bool q_type = false;
  bool auto_classify = false;
  double min_loading = 0.5;
  double secondary_loading = 0.3;
  bool allow_heywood = false;
  bool print_raw_data = false;
  bool print_means = true;
  bool print_correlations = true;
  bool print_unrotated = true;
  bool print_rotated = false;
  bool print_weights = false;
  bool print_scores = false;
  bool print_sorted = true;
  bool print_scree = true;
  bool print_classification = false;
  bool group_breaks = true;
  bool echo_command_line = true;
};

/// The run's settings.
run_settings& settings();

/// The name of the result file with this three-letter extension: base_name + "." + extension.
std::string result_file(const char* extension);

}  // namespace tarvona
