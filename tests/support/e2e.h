// Helpers for end-to-end tests: a temporary working directory, running the
// real tarvona binary in it, and masking the clock in transcripts.
#pragma once

#include <string>
#include <vector>

namespace tarvona::testing {

/// A fresh directory under the system's temporary directory, removed with its
/// contents when the object goes.
class temp_dir {
 public:
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& content) const;
  /// Copies a fixture from tests/data into the directory.
  void copy_fixture(const std::string& fixture, const std::string& name) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

struct run_result {
  int exit_code = -1;
  std::string output;  ///< everything written to standard output
  std::string errors;  ///< everything written to standard error
  long peak_memory_kb = 0;  ///< the run's largest resident set, in KiB
};

/// Runs `program` in `dir` with these arguments (program name not included),
/// `input` as its standard input.
run_result run_binary(const std::string& program, const temp_dir& dir, const std::vector<std::string>& args,
                      const std::string& input = "");

/// Runs the tarvona binary in `dir` with these arguments (program name not included).
run_result run_tarvona_binary(const temp_dir& dir, const std::vector<std::string>& args);

/// Replaces the clock in a transcript: the dates after "Analysis began " and
/// "Analysis ended " become "<time>", and the whole seconds after "Elapsed time "
/// become "N" (the decimals stay, since their count is part of the output).
std::string mask_times(const std::string& transcript);

/// Contents of a file, or "" when it cannot be read.
std::string read_file(const std::string& path);

}  // namespace tarvona::testing
