// An output file that appears whole or not at all: written under a
// temporary name in its directory and renamed over the target only when it
// is complete, so that a failed export or report never leaves a cut-off
// file behind.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace tarvona {

class replaced_file {
 public:
  explicit replaced_file(std::string target);
  /// Removes the temporary file unless commit() succeeded.
  ~replaced_file();
  replaced_file(const replaced_file&) = delete;
  replaced_file& operator=(const replaced_file&) = delete;

  /// Creates the temporary file; false with *error set when that fails.
  bool open(std::string* error);
  std::FILE* stream() { return stream_; }
  /// Closes the file and renames it to the target.
  bool commit(std::string* error);

 private:
  std::string target_;
  std::string temporary_;
  std::FILE* stream_ = nullptr;
};

/// Writes `text` into `path` whole or not at all (replacing a file of that
/// name); false with *error set when that fails.
bool write_whole_file(const std::string& path, std::string_view text, std::string* error);

}  // namespace tarvona
