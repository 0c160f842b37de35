// The driver's error exit. Every stage ends the run on a fatal condition
// through fatal_error; the matrix engine has its own exit (matrix_error).
// Both print their lines and then throw run_ended, which only the entry point
// catches, so whole analyses can run in-process in tests and fuzzers.
#pragma once

#include <string>
#include <string_view>

namespace tarvona {

/// Thrown by the two error exits; carries the process exit code.
struct run_ended {
  int exit_code;
};

/// Prints an empty line, "<<**** FATAL ERROR ****>>", then the upper-cased
/// message, one blank and the upper-cased detail, and ends the run (exit 1).
[[noreturn]] void fatal_error(std::string_view message, std::string_view detail);

/// Upper-cases the letters a to z only; every other byte stays.
std::string to_upper(std::string_view text);

}  // namespace tarvona
