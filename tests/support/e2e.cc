/*
 * Gives end-to-end tests a private scratch directory, a way to run a binary inside it, and a way
 * to mask run-dependent times. temp_dir makes a unique directory under the system temp path,
 * addresses files by name inside it, and removes the whole tree on destruction. run_binary forks a
 * child that changes into that directory, points its standard streams at hidden files there, and
 * execs the program. The parent waits, collects exit code, peak memory and both outputs, then
 * deletes those files. mask_times rewrites clock stamps and elapsed seconds so transcripts compare
 * equal across runs.
 */
#include "support/e2e.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

namespace tarvona::testing {

// Binary mode keeps \r\n line ends intact. A file that cannot be opened yields an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

temp_dir::temp_dir() {
  // mkdtemp rewrites the XXXXXX in place, so it needs the writable buffer, and the rewritten
  // string becomes the path.
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvona-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

// The error_code overload keeps the destructor from throwing if removal fails.
temp_dir::~temp_dir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void temp_dir::write(const std::string& name, const std::string& content) const {
  std::ofstream out(file(name), std::ios::binary);
  out << content;
}

void temp_dir::copy_fixture(const std::string& fixture, const std::string& name) const {
  write(name, read_file(std::string(TARVONA_TEST_DATA) + "/" + fixture));
}

std::string temp_dir::read(const std::string& name) const { return read_file(file(name)); }

bool temp_dir::exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

run_result run_binary(const std::string& program, const temp_dir& dir, const std::vector<std::string>& args,
                      const std::string& input) {
  std::string in_path = dir.path() + "/.stdin";
  std::string out_path = dir.path() + "/.stdout";
  std::string err_path = dir.path() + "/.stderr";
  {
    std::ofstream in(in_path, std::ios::binary);
    in << input;
  }
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // A failed chdir exits with 127, the same code as a failed execv, so the parent cannot tell
    // the two apart.
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    int in = open(in_path.c_str(), O_RDONLY);
    dup2(in, 0);
    std::vector<char*> argv;
    std::string name = program;
    argv.push_back(name.data());
    // execv needs mutable char pointers. These copies provide them and outlive the call.
    std::vector<std::string> copies(args);
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // execv does not search PATH, so `program` must be a path to the file.
    execv(name.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  run_result result;
  result.peak_memory_kb = usage.ru_maxrss;
  // A signal death maps to 128 plus the signal number, for example 139 for signal 11.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.output = read_file(out_path);
  result.errors = read_file(err_path);
  // Removing these files means later reads and exists checks see only files the program itself
  // left.
  std::filesystem::remove(in_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return result;
}

run_result run_tarvona_binary(const temp_dir& dir, const std::vector<std::string>& args) {
  return run_binary(TARVONA_BINARY, dir, args);
}

namespace {

// True when `text` begins with a clock such as "Wed Jan 02 09:05:07 2002".
bool starts_with_clock(std::string_view text) {
  // In this shape, A means an uppercase letter, a a lowercase letter, 0 a digit, and anything else
  // must match literally. Its 24 characters equal clock_size below, and a day padded with a blank
  // instead of a zero does not match.
  constexpr std::string_view shape = "Aaa Aaa 00 00:00:00 0000";
  if (text.size() < shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    char c = text[i];
    bool fits = shape[i] == 'A'   ? c >= 'A' && c <= 'Z'
                : shape[i] == 'a' ? c >= 'a' && c <= 'z'
                : shape[i] == '0' ? c >= '0' && c <= '9'
                                  : c == shape[i];
    if (!fits) return false;
  }
  return true;
}

}  // namespace

// A hand-made scan rather than std::regex: GCC 12 reports false
// maybe-uninitialized warnings inside <regex> in the sanitizer build.
std::string mask_times(const std::string& transcript) {
  constexpr std::string_view clock_labels[] = {"Analysis began ", "Analysis ended "};
  constexpr std::string_view elapsed = "Elapsed time ";
  constexpr std::size_t clock_size = 24;
  std::string masked;
  masked.reserve(transcript.size());
  std::string_view rest = transcript;
  // Walks the transcript one position at a time. At each position it tries the clock labels first,
  // then the elapsed line, and otherwise copies one character.
  while (!rest.empty()) {
    bool replaced = false;
    for (std::string_view label : clock_labels) {
      if (rest.starts_with(label) && starts_with_clock(rest.substr(label.size()))) {
        masked.append(label);
        masked.append("<time>");
        // Drops the label plus the 24-character clock, having already emitted the label and
        // "<time>".
        rest.remove_prefix(label.size() + clock_size);
        replaced = true;
        break;
      }
    }
    // A digit must follow the label. Only the integer digits are replaced, so "Elapsed time 3.00
    // seconds" becomes "Elapsed time N.00 seconds".
    if (!replaced && rest.starts_with(elapsed) && rest.size() > elapsed.size() && rest[elapsed.size()] >= '0' &&
        rest[elapsed.size()] <= '9') {
      masked.append(elapsed);
      masked.append("N");
      rest.remove_prefix(elapsed.size());
      while (!rest.empty() && rest[0] >= '0' && rest[0] <= '9') rest.remove_prefix(1);
      replaced = true;
    }
    if (!replaced) {
      masked.push_back(rest[0]);
      rest.remove_prefix(1);
    }
  }
  return masked;
}

}  // namespace tarvona::testing
