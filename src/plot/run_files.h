// The result files a tarvona run left for one data set, found as the main
// program names them: the data set argument upper-cased and cut at its
// first '.', plus "." and a three-letter extension; in a Q-type run the
// files are "qdata" plus extension. Matrix files are read with the program's
// own reader; a missing file is simply absent, a damaged one ends the plot
// with a message naming it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "matrix/matrix.h"

namespace tarvona::plot {

class run_files {
 public:
  /// The files of `dataset` (as typed on the command line), or of its Q-type
  /// run when `q_type` is set.
  run_files(std::string_view dataset, bool q_type);

  /// The data set's name as the program shows it (SURVEY).
  const std::string& data_name() const { return data_name_; }
  /// The prefix of the result files (SURVEY, or qdata for a Q-type run).
  const std::string& base() const { return base_; }
  bool q_type() const { return q_type_; }
  /// BASE.extension.
  std::string path(std::string_view extension) const { return base_ + "." + std::string(extension); }
  bool exists(std::string_view extension) const;

  /// The matrix in BASE.extension; nothing when there is no such file.
  /// Throws plot_error when the file is there but cannot be read.
  std::optional<matrix> read(std::string_view extension) const { return read_path(path(extension)); }
  static std::optional<matrix> read_path(const std::string& file_name);

 private:
  std::string data_name_;
  std::string base_;
  bool q_type_;
};

/// A label as shown: without the group-break marker (bit 7 of its first byte).
std::string plain_label(std::string_view label);
/// True when the label carries the group-break marker.
bool starts_group(std::string_view label);

}  // namespace tarvona::plot
