// Runs an association stage in-process inside a temporary directory, with
// the console captured, and returns its exit code and transcript.
#pragma once

#include <filesystem>
#include <string>

#include "run/console.h"
#include "run/fatal_error.h"
#include "run/run_settings.h"
#include "support/e2e.h"

namespace tarvona::testing {

struct stage_result {
  int exit_code = 0;
  std::string transcript;
};

/// Runs `stage` with base_name "DATA" and this analysis type in `dir`; restores
/// the working directory, the settings and the console afterwards.
inline stage_result run_stage(const temp_dir& dir, void (*stage)(), char analysis_type = 'P') {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  settings() = run_settings{};
  settings().base_name = "DATA";
  settings().analysis_type = analysis_type;
  stage_result result;
  con().capture(&result.transcript);
  try {
    stage();
  } catch (const run_ended& ended) {
    print_run_end(ended);
    result.exit_code = ended.exit_code;
  }
  con().reset();
  settings() = run_settings{};
  std::filesystem::current_path(previous);
  return result;
}

/// The banner and message lines that fatal_error prints.
inline std::string fatal_lines(const std::string& upper_message_and_detail) {
  return "\n<<**** FATAL ERROR ****>>\n" + upper_message_and_detail + "\n";
}

}  // namespace tarvona::testing
