// Shared by the tarvona-plot tests: a directory holding a real tarvona run
// on the bundled survey, and running tarvona-plot in it.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace tarvona::testing {

/// A fresh directory with examples/SURVEY.dat and the files of
/// `tarvona <arguments>` run in it.
inline void run_survey(const temp_dir& dir, const std::vector<std::string>& arguments) {
  dir.write("SURVEY.dat", read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat"));
  const run_result run = run_tarvona_binary(dir, arguments);
  if (run.exit_code != 0) throw std::runtime_error("tarvona failed: " + run.output);
}

inline run_result run_plot(const temp_dir& dir, const std::vector<std::string>& arguments) {
  return run_binary(TARVONA_COMPANION_BINARY, dir, arguments);
}

/// The lines of a text, without their line ends.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace tarvona::testing
