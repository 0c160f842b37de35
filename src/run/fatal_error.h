// The driver's error exit. Every stage ends the run on a fatal condition
// through fatal_error; the matrix engine has its own exit (matrix_error).
// Both throw run_ended, which carries the lines the run ends with; nothing
// is printed where the error arises. The program's entry point prints them
// on its console (print_run_end), a companion or a binding takes what() as
// its message, so analyses can run in-process, on several threads at once,
// in tests and fuzzers.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvona {

/// Thrown by the two error exits. what() is the line the run ends with,
/// without its closing blank ("Matrix: SINGULAR MATRIX" or
/// "PRINT RESULTS: ERROR IN DATA FILE X.DAT").
class run_ended : public std::runtime_error {
 public:
  enum class exit_kind { fatal, matrix };

  run_ended(exit_kind kind, std::string line);

  exit_kind kind;
  int exit_code = 1;
  /// The line as the console shows it: message, one blank, detail.
  std::string line;
};

/// Ends the run (exit 1) on a fatal condition: the console will show an
/// empty line, "<<**** FATAL ERROR ****>>", then the upper-cased message,
/// one blank and the upper-cased detail.
[[noreturn]] void fatal_error(std::string_view message, std::string_view detail);

/// Prints the lines of an ended run on the program's console.
void print_run_end(const run_ended& ended);

/// Upper-cases the letters a to z only; every other byte stays.
std::string to_upper(std::string_view text);

}  // namespace tarvona
