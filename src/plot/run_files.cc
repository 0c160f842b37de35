/*
 * Locates a run's result files by base name and reads matrix files, telling an absent file (no
 * result) from a damaged one (plot_error); it also decodes the group-break marker carried in bit 7
 * of a label's first byte.
 */
#include "plot/run_files.h"

#include <filesystem>

#include "plot/plot_error.h"
#include "run/data_set_name.h"

namespace tarvona::plot {

run_files::run_files(std::string_view dataset, bool q_type) : q_type_(q_type) {
  data_name_ = data_set_base_name(dataset);
  // A Q-type run keeps the data set's own name for titles while its files use the qdata prefix.
  base_ = q_type ? "qdata" : data_name_;
}

bool run_files::exists(std::string_view extension) const {
  std::error_code ignored;
  return std::filesystem::is_regular_file(path(extension), ignored);
}

std::optional<matrix> run_files::read_path(const std::string& file_name) {
  std::error_code ignored;
  if (!std::filesystem::exists(file_name, ignored)) return std::nullopt;
  matrix result(0, 0);
  if (!matrix::try_from_file(file_name, result)) {
    throw plot_error{file_name + " is not a readable matrix file"};
  }
  return result;
}

std::string plain_label(std::string_view label) {
  std::string plain(label);
  if (!plain.empty()) plain[0] = static_cast<char>(static_cast<unsigned char>(plain[0]) & 0x7f);
  return plain;
}

bool starts_group(std::string_view label) {
  return !label.empty() && (static_cast<unsigned char>(label[0]) & 0x80) != 0;
}

}  // namespace tarvona::plot
