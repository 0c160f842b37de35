#include "support/e2e.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace tarvona::testing {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

temp_dir::temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvona-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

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

run_result run_tarvona_binary(const temp_dir& dir, const std::vector<std::string>& args) {
  std::string out_path = dir.path() + "/.stdout";
  std::string err_path = dir.path() + "/.stderr";
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    int nul = open("/dev/null", O_RDONLY);
    dup2(nul, 0);
    std::vector<char*> argv;
    std::string program = TARVONA_BINARY;
    argv.push_back(program.data());
    std::vector<std::string> copies(args);
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run_result result;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.output = read_file(out_path);
  result.errors = read_file(err_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return result;
}

std::string mask_times(const std::string& transcript) {
  static const std::regex clock("(Analysis (began|ended) )[A-Z][a-z]{2} [A-Z][a-z]{2} \\d{2} \\d{2}:\\d{2}:\\d{2} \\d{4}");
  static const std::regex elapsed("Elapsed time [0-9]+");
  std::string masked = std::regex_replace(transcript, clock, "$1<time>");
  return std::regex_replace(masked, elapsed, "Elapsed time N");
}

}  // namespace tarvona::testing
