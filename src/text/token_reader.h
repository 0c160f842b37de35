// The program's one token reader: whitespace-separated tokens of a text file,
// read as the matrix file format defines them. Carriage returns are dropped
// before tokens form (so a lone CR joins its neighbours) and byte 26 ends the
// file. A read fails when no token is left or when the end of the file is
// reached while the token is read, so a file must end with whitespace. After
// a failure every further read fails.
//
// Tokens are views into the reader's buffer, valid until the next read; the
// hot path allocates nothing. A token longer than max_token_size keeps its
// first max_token_size bytes; the rest is skipped, so no token, however long,
// makes the reader grow.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "text/file_handle.h"
namespace tarvona {

class token_reader {
 public:
  static constexpr std::size_t max_token_size = 64 * 1024;

  /// Opens the file for reading; is_open() tells whether that worked.
  explicit token_reader(const std::string& file_name);
  token_reader(const token_reader&) = delete;
  token_reader& operator=(const token_reader&) = delete;

  bool is_open() const { return file_ != nullptr; }
  /// Reads the next token into `token`; false on a failed read.
  bool read(std::string_view& token);
  /// Copies up to `capacity` bytes of the text not yet read as tokens to
  /// `out` (carriage returns dropped, nothing from byte 26 on), for readers
  /// that take the rest of the file in bulk; 0 at the end. Tokens are not
  /// to be read after this.
  std::size_t read_text(char* out, std::size_t capacity);
  /// The size of the file in bytes when it is a regular file, else -1.
  long long file_size() const { return file_size_; }

  static bool is_space(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }

 private:
  bool refill();

  file_handle file_;
  std::unique_ptr<char[]> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  long long file_size_ = -1;
  bool at_end_ = false;
  bool failed_ = false;
};

}  // namespace tarvona
