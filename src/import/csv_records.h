// Records of a CSV or TSV file, read with libcsv in strict mode: RFC 4180
// quoting (delimiters, doubled quotes and line breaks inside quotes), CR LF,
// LF or CR line ends, blank lines skipped, blanks around an unquoted cell
// dropped, a UTF-8 byte-order mark at the start skipped. The input is read in
// blocks and parsed as it comes, so memory holds one block and one record
// whatever the number of rows.
//
// Every cell knows the line it starts on. libcsv does not tell positions, so
// the input goes to it one line at a time (each piece ends at a CR or LF):
// a cell that ends inside a piece is followed by one that starts on the same
// line, and a record, which only a line end can close, is followed by one
// that starts on a later line. Lines are counted as editors count them: a
// line ends at LF, or at a CR that no LF follows.
#pragma once

#include <csv.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tarvona {

/// One record: its cells, each with the line it starts on.
class csv_record {
 public:
  std::size_t size() const { return ends_.size(); }
  std::string_view cell(std::size_t i) const {
    std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(begin, ends_[i] - begin);
  }
  long long line(std::size_t i) const { return lines_[i]; }
  void clear() {
    text_.clear();
    ends_.clear();
    lines_.clear();
  }
  void add(const char* data, std::size_t size, long long line) {
    text_.append(data, size);
    ends_.push_back(text_.size());
    lines_.push_back(line);
  }

 private:
  std::string text_;
  std::vector<std::size_t> ends_;
  std::vector<long long> lines_;
};

class csv_records {
 public:
  /// Reads `input` (not owned); `delimiter` 0 means: detect it from the
  /// header line (see delimiter()).
  csv_records(std::FILE* input, char delimiter);
  ~csv_records();
  csv_records(const csv_records&) = delete;
  csv_records& operator=(const csv_records&) = delete;

  /// The next record; false at the end of the input or on an error, which
  /// error() then describes.
  bool next(csv_record& record);
  const std::string& error() const { return error_; }

  /// The delimiter in use: as given, or detected from the header line (the
  /// most frequent of comma, semicolon and tab outside quotes; a comma when
  /// none occurs). Known after the first call of next().
  char delimiter() const { return delimiter_; }

 private:
  static void on_cell(void* data, std::size_t size, void* self);
  static void on_record_end(int end, void* self);
  bool start();
  /// Reads more input behind what is left of the block; false at the end
  /// of the input or on a read error.
  bool read_more();
  bool detect_delimiter();
  bool is_blank_piece(const char* data, std::size_t size) const;
  bool feed(const char* data, std::size_t size);
  bool fail(std::string message);

  std::FILE* input_;
  csv_parser parser_{};
  bool parser_ready_ = false;
  char delimiter_;
  std::vector<char> block_;  // unread input is block_[block_pos_, block_end_)
  std::size_t block_pos_ = 0;
  std::size_t block_end_ = 0;
  bool input_done_ = false;
  bool started_ = false;
  bool finished_ = false;
  std::string error_;

  long long line_ = 1;            // the line of the piece being fed
  long long next_cell_line_ = 1;  // where the next cell starts
  bool cr_pending_ = false;       // the last piece ended with CR
  bool at_row_start_ = true;      // no byte of the next record seen yet
  csv_record building_;
  // Records completed and not yet handed out; the objects are reused, so
  // that reading a row allocates nothing once the first rows are read.
  std::vector<csv_record> ready_;
  std::size_t ready_count_ = 0;
  std::size_t ready_next_ = 0;
};

}  // namespace tarvona
