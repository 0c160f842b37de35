// Fuzzes a whole run in-process: the first line of the input is the argument
// list (split at blanks, after the data set name "s"), the rest is the raw
// data file S.dat. Every input must end either as a complete run (exit code
// 0, the log through "Elapsed time") or with a fatal or matrix error line and
// exit code 1, and must leave the data file as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/run_sequence.h"
#include "fuzz/fuzz_harness.h"

namespace tarvona::fuzzing {
namespace {

constexpr std::size_t max_arguments = 12;
constexpr std::size_t max_argument_size = 300;

// Arguments stay inside the private directory: a '/' would let a name or a
// redirect target reach any file on the machine, and a NUL cannot be passed
// in an argument list.
std::string safe_argument(std::string_view text) {
  std::string argument(text.substr(0, max_argument_size));
  for (char& c : argument) {
    if (c == '/' || c == '\0') c = '_';
  }
  // An iteration limit is honoured however large, so a long one measures
  // the request rather than the program: keep at most two digits.
  if (argument.size() > 4 && (argument[1] == 'I' || argument[1] == 'i') && argument[0] == '-')
    argument.resize(4);
  return argument;
}

std::vector<std::string> split_arguments(std::string_view line) {
  std::vector<std::string> arguments = {"tarvona", "s"};
  while (!line.empty() && arguments.size() < max_arguments + 2) {
    std::size_t blank = line.find(' ');
    std::string_view word = line.substr(0, blank);
    if (!word.empty()) arguments.push_back(safe_argument(word));
    if (blank == std::string_view::npos) break;
    line.remove_prefix(blank + 1);
  }
  return arguments;
}

}  // namespace
}  // namespace tarvona::fuzzing

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tarvona::fuzzing::enter_fuzz_directory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarvona::fuzzing;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t line_end = input.find('\n');
  std::string_view line = input.substr(0, line_end);
  std::string_view data_file =
      line_end == std::string_view::npos ? std::string_view() : input.substr(line_end + 1);

  clear_fuzz_directory();
  write_fuzz_file("S.dat", data_file);
  std::vector<std::string> arguments = split_arguments(line);
  std::vector<char*> argv;
  bool names_data_file = false;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
    names_data_file = names_data_file || argument == "S.dat";
  }
  argv.push_back(nullptr);

  int exit_code = tarvona::run_tarvona(static_cast<int>(arguments.size()), argv.data());
  const std::string& output = console_sink();
  if (exit_code == 0 && output.find("\nElapsed time ") == std::string::npos) __builtin_trap();
  if (exit_code == 1 && !ends_with_error_line(output)) __builtin_trap();
  if (exit_code != 0 && exit_code != 1) __builtin_trap();
  // Only a redirection typed as "> S.dat" may write the user's data file.
  if (!names_data_file && read_fuzz_file("S.dat") != data_file) __builtin_trap();
  return 0;
}
