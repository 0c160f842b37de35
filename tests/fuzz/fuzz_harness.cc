/*
 * Gives each fuzz target one private temporary directory, made current once and removed at process
 * exit, with its files cleared before each input. Console output goes into one process-wide string
 * instead of being printed, and the same clearing empties it. The file helpers work on names
 * relative to that directory, so enter_fuzz_directory must run before the others.
 * ends_with_error_line checks the tail of the captured output.
 */
#include "fuzz/fuzz_harness.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "run/console.h"
#include "matrix/memory_limit.h"

namespace tarvona::fuzzing {

// A function-local static exists from its first use, before any call to capture can refer to it.
std::string& console_sink() {
  static std::string sink;
  return sink;
}

namespace {

std::string& fuzz_directory() {
  static std::string path;
  return path;
}

void remove_fuzz_directory() {
  std::error_code ignored;
  std::filesystem::remove_all(fuzz_directory(), ignored);
}

}  // namespace

void enter_fuzz_directory() {
  // mkdtemp overwrites the XXXXXX in place, so pattern then holds the directory that was made.
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvona-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) {
    std::perror("tarvona fuzz: private directory");
    std::abort();
  }
  fuzz_directory() = pattern;
  // The path is stored first, because the exit handler reads it from fuzz_directory.
  std::atexit(remove_fuzz_directory);
  set_matrix_memory_limit(fuzz_matrix_memory);
  con().capture(&console_sink());
}

void clear_fuzz_directory() {
  console_sink().clear();
  std::error_code ignored;
  // The error_code overloads let a file that cannot be removed pass without throwing.
  for (const auto& entry : std::filesystem::directory_iterator(".", ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

void write_fuzz_file(const std::string& name, std::string_view content) {
  struct file_closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, file_closer> file(std::fopen(name.c_str(), "wb"));
  // A short write aborts the run, since a partial input file would not be the input the fuzzer
  // gave.
  if (!file || std::fwrite(content.data(), 1, content.size(), file.get()) != content.size()) {
    std::perror("tarvona fuzz: writing an input file");
    std::abort();
  }
}

std::string read_fuzz_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The last line holds a matrix error, or is the message line under the
// fatal banner.
bool ends_with_error_line(std::string_view output) {
  // The output must end with a line end; the text before it is searched for the last line.
  if (output.empty() || output.back() != '\n') return false;
  output.remove_suffix(1);
  std::size_t last = output.rfind('\n');
  std::string_view last_line = last == std::string_view::npos ? output : output.substr(last + 1);
  // A matrix error has no line end before it: it may follow a partial line.
  if (last_line.find("Matrix: ") != std::string_view::npos) return true;
  // For "x\n<<**** FATAL ERROR ****>>\nbad\n" the last line is "bad", and before ends with the
  // whole banner.
  std::string_view before = last == std::string_view::npos ? std::string_view() : output.substr(0, last + 1);
  // The leading line end makes the banner count only when it stands on a line of its own.
  constexpr std::string_view banner = "\n<<**** FATAL ERROR ****>>\n";
  return before.size() >= banner.size() && before.substr(before.size() - banner.size()) == banner;
}

}  // namespace tarvona::fuzzing
