/*
 * Runs the tarvona-scales companion binary through the shared end-to-end runner, and runs
 * independent_scales.py with each argument wrapped in single quotes. The script's output is parsed
 * without exceptions, so a failed script yields a discarded value that callers reject with
 * is_object().
 */
#include "scales/scales_test_support.h"

#include "support/numpy_reference.h"

namespace tarvona::testing {

run_result run_scales(const temp_dir& dir, const std::vector<std::string>& args) {
  return run_binary(TARVONA_COMPANION_BINARY, dir, args);
}

nlohmann::json independent_scales(const std::vector<std::string>& args) {
  std::string arguments;
  for (const std::string& arg : args) arguments += " '" + arg + "'";
  return nlohmann::json::parse(run_reference_script("tests/scales/independent_scales.py", arguments), nullptr,
                               false);
}

}  // namespace tarvona::testing
