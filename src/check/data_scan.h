// One streaming pass over a raw data file, as the program's correlation pass
// reads it: the same token reader, number conversion and co-moment updates,
// so the correlations are the ones tarvona computes. On the way it notes
// what the program passes over in silence: value tokens that are not whole
// numbers, constant variables and text after the last observation.
#pragma once

#include <Eigen/Dense>
#include <string>
#include <vector>

namespace tarvona {

/// A value token that is not a whole number, where it stands and what the
/// program makes of it.
struct odd_value {
  long long line = 0;
  std::string observation;  ///< the observation's label
  std::string variable;     ///< the variable's label
  std::string text;         ///< the token as written
  double read_as = 0.0;     ///< the value the program reads from it
};

/// What the pass found.
struct data_scan {
  std::string file_name;
  int observations = 0;
  int variables = 0;
  std::vector<std::string> labels;  ///< the variables' labels, in file order
  long long odd_value_count = 0;
  std::vector<odd_value> first_odd_values;  ///< the first few, in file order
  bool text_after_data = false;             ///< the file holds more than its header announces
  std::vector<double> means;
  std::vector<double> standard_deviations;  ///< divisor n, as the program computes them
  /// The correlation matrix as the program computes it; the rows and
  /// columns of constant variables (standard deviation 0) hold 0.
  Eigen::MatrixXd correlations;
};

/// How many odd values are kept with their positions.
inline constexpr int listed_odd_values = 10;

/// Reads the raw data file; throws check_error when it cannot be read.
data_scan scan_data_file(const std::string& file_name);

}  // namespace tarvona
