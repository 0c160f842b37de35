// The data set file as the import writes it: never half-written. The rows go
// to a body file first, since the header that comes before them needs their
// count; when all are read, the header, the labels and the body are put
// together in a second file, which is renamed to the data set's name only
// when it is complete. Both files are made in the data set's directory (so
// that the rename is atomic and no other file system fills up); the body
// file has no name at all, and the second file is removed again whenever
// the import does not finish, so a failed import leaves nothing behind.
//
// The layout is that of the program's own matrix file writer: the counts,
// each followed by a blank, then every label and value followed by a blank,
// every line ended by CR LF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvona {

class data_set_output {
 public:
  /// Will write `file_name` (which need not exist).
  explicit data_set_output(std::string file_name);
  /// Removes the unfinished file, if any.
  ~data_set_output();
  data_set_output(const data_set_output&) = delete;
  data_set_output& operator=(const data_set_output&) = delete;

  /// Creates the body file; false with *error set when that fails.
  bool open(std::string* error);
  /// Adds a row: its label and values, each followed by a blank, without
  /// the line end. False with *error set when a write fails.
  bool add_row(std::string_view row, std::string* error);
  /// Writes the whole file from the header on and renames it to its name:
  /// over an existing file only when `replace` is set.
  bool commit(long long rows, const std::vector<std::string>& column_labels, bool replace, std::string* error);

 private:
  bool flush(std::string* error);
  bool put_in_place(bool replace);
  bool fail(std::string* error, const std::string& what);

  std::string file_name_;
  std::string temporary_name_;
  int body_ = -1;
  int whole_ = -1;
  std::string buffer_;
};

}  // namespace tarvona
