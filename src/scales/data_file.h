// A raw data file read observation by observation with the program's token
// reader and number conversion, so that the items hold the values tarvona
// reads. Memory holds one observation, whatever the length of the file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/token_reader.h"

namespace tarvona {

class data_file {
 public:
  /// Opens the file and reads its header and variable labels; throws
  /// scales_error when that fails or when it announces fewer than two
  /// observations or variables.
  explicit data_file(const std::string& file_name);

  const std::string& file_name() const { return file_name_; }
  int observations() const { return observations_; }
  const std::vector<std::string>& labels() const { return labels_; }

  /// Chooses the variables (indices) that read() converts, in this order.
  void want(const std::vector<int>& variables);
  /// Reads the next observation: its label and the values of the wanted
  /// variables into `values`; the others are passed over. Throws
  /// scales_error when the file ends early; call it observations() times.
  void read(std::string& label, double* values);

 private:
  std::string file_name_;
  token_reader reader_;
  int observations_ = 0;
  long long read_ = 0;
  std::vector<std::string> labels_;
  std::vector<int> slot_;  ///< per variable: its place in read()'s values, or -1
};

}  // namespace tarvona
