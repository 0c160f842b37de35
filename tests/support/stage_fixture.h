// In-process runs of one stage: a fresh temporary directory as the current
// directory, settings at their start values with base_name "T", and the
// console captured in a string.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "matrix/matrix.h"
#include "support/e2e.h"

namespace tarvona::testing {

/// prefix followed by the decimal number: numbered_label("V", 3) is "V3".
std::string numbered_label(const char* prefix, std::size_t number);

class stage_fixture : public ::testing::Test {
 protected:
  stage_fixture();
  ~stage_fixture() override;

  /// Runs a stage; the exit code its error exit threw, or 0 when it returned.
  int run_stage(const std::function<void()>& stage);

  /// A matrix with these rows, its row and column labels when given.
  static matrix make_matrix(const std::vector<std::vector<double>>& rows,
                            const std::vector<std::string>& row_labels = {},
                            const std::vector<std::string>& column_labels = {});
  /// Writes make_matrix(...) to the result file base_name + "." + extension.
  void write_result(const char* extension, const std::vector<std::vector<double>>& rows,
                    const std::vector<std::string>& row_labels = {},
                    const std::vector<std::string>& column_labels = {});
  /// Reads the result file base_name + "." + extension.
  matrix read_result(const char* extension) const;

  temp_dir dir;
  std::string console_text;

 private:
  std::string previous_directory_;
};

}  // namespace tarvona::testing
