// In-process runs of extraction pieces in a temporary directory: fresh
// settings with base_name "T", the console captured, the working directory
// switched for the test's lifetime.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "matrix/matrix.h"
#include "support/e2e.h"

namespace tarvona::testing {

class extraction_fixture {
 public:
  extraction_fixture();
  ~extraction_fixture();
  extraction_fixture(const extraction_fixture&) = delete;
  extraction_fixture& operator=(const extraction_fixture&) = delete;

  /// Runs `step`; returns 0, or the exit code when the run ended.
  int run(const std::function<void()>& step);
  /// Console output collected so far.
  const std::string& console_text() const { return console_text_; }
  /// Writes a symmetric matrix file T.<extension> with labels v1, v2, ...
  void write_association(const std::string& extension, const std::vector<std::vector<double>>& rows) const;
  /// The result file T.<extension> read back.
  matrix result(const std::string& extension) const;
  std::string result_text(const std::string& extension) const;

  temp_dir dir;

 private:
  std::string previous_directory_;
  std::string console_text_;
};

/// "T." + extension.
std::string result_name(const std::string& extension);

/// A 1 x n row with the given values.
matrix row_of(const std::vector<double>& values);

}  // namespace tarvona::testing
