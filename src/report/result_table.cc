#include "report/result_table.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "run/console.h"
#include "run/fatal_error.h"
#include "run/run_settings.h"
#include "matrix/matrix.h"
#include "text/number_text.h"
#include "text/token_reader.h"
#include "report/report_page.h"

namespace tarvona {

namespace {

// A page holds 54 counted lines; a block that would begin below line 50
// starts on a new page.
constexpr int page_lines = 54;
constexpr int last_block_start = 50;
// Rows per chunk: one fewer in the first chunk, which shares its page with
// the section title.
constexpr int first_chunk_rows = 49;
constexpr int chunk_rows = 50;
constexpr std::size_t field_width = 10;
constexpr int value_decimals = 5;

bool has_group_break(const std::string& label) {
  return !label.empty() && (static_cast<unsigned char>(label[0]) & 0x80) != 0;
}

// The lines of a table block, built in one reused buffer and handed to the
// console together: the bytes are those of printing line by line, but a
// block of up to 50 rows costs one write and one flush instead of one per
// line. Anything else printed to the console must come after flush().
class table_lines {
 public:
  void add_blanks(std::size_t count) { text_.append(count, ' '); }
  /// Left-aligned in 10 characters, then one blank.
  void add_left(std::string_view field) {
    text_ += field;
    text_.append(field.size() < field_width ? field_width - field.size() + 1 : 1, ' ');
  }
  /// Right-aligned in 10 characters, then one blank; a wider field is printed
  /// whole and pushes the rest of the line.
  void add_right(std::string_view field) {
    if (field.size() < field_width) text_.append(field_width - field.size(), ' ');
    text_ += field;
    text_ += ' ';
  }
  /// Text already laid out in fields.
  void add_fields(std::string_view fields) { text_ += fields; }
  void end_line() { text_ += '\n'; }
  /// Writes the lines built so far; the last line end flushes the console.
  void flush() {
    if (text_.empty()) return;
    console& out = con();
    out << std::string_view(text_).substr(0, text_.size() - 1);
    out.end_line();
    text_.clear();
  }

 private:
  std::string text_;
};

// The values of a chunk as the table prints them: each in fixed notation
// with 5 decimals, right-aligned in 10 characters and followed by a blank.
// Each value is laid out once, when it is read, and taken from the token's
// digits where that gives the text of the converted number; a block of
// columns is then one copy per row, however many blocks the file has.
class chunk_fields {
 public:
  explicit chunk_fields(int cols) : cols_(cols) { clear(); }

  void clear() {
    size_ = 0;
    starts_.assign(1, 0);
  }
  /// Lays out the next value, row by row.
  void add(std::string_view token) {
    number_text value = format_fixed_of_token(token, value_decimals);
    reserve(field_width + value.size + 1 + slack);
    // Blanks for the padding and the value over them: fixed-size copies
    // for the usual short value, which the slack leaves room for.
    char* out = text_.get() + size_;
    std::size_t padding = value.size < field_width ? field_width - value.size : 0;
    std::memset(out, ' ', field_width);
    if (value.size <= slack) {
      std::memcpy(out + padding, value.data, slack);
    } else {
      std::memcpy(out + padding, value.data, value.size);
    }
    out[padding + value.size] = ' ';
    size_ += padding + value.size + 1;
    starts_.push_back(size_);
  }
  /// The fields of chunk row r for columns first_col .. end_col-1.
  std::string_view fields(int r, int first_col, int end_col) const {
    std::size_t row_start = static_cast<std::size_t>(r) * static_cast<std::size_t>(cols_);
    std::size_t begin = starts_[row_start + static_cast<std::size_t>(first_col)];
    return std::string_view(text_.get() + begin, starts_[row_start + static_cast<std::size_t>(end_col)] - begin);
  }

 private:
  static constexpr std::size_t slack = 32;

  void reserve(std::size_t more) {
    if (size_ + more <= capacity_) return;
    std::size_t capacity = std::max(2 * capacity_, size_ + more + 4096);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ != 0) std::memcpy(grown.get(), text_.get(), size_);
    text_ = std::move(grown);
    capacity_ = capacity;
  }

  int cols_;
  std::unique_ptr<char[]> text_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::vector<std::size_t> starts_;
};

// The printing of one file: its chunk matrix (the labels), the chunk's
// values as fields, and the lines being built.
class table_printer {
 public:
  table_printer(const matrix& chunk, const chunk_fields& values, std::string_view title)
      : chunk_(chunk), values_(values), title_(title) {}

  /// Prints file rows first_row .. end_row-1 (chunk rows 0, 1, ...) for
  /// columns first_col .. end_col-1, breaking pages as they fill.
  void print_table_rows(long long first_row, int first_col, long long end_row, int end_col);

 private:
  void print_column_header(int first_col, int end_col, int next_row);
  void break_page(int first_col, int end_col, int next_row, bool with_header);

  const matrix& chunk_;
  const chunk_fields& values_;
  std::string_view title_;
  table_lines lines_;
};

void table_printer::print_column_header(int first_col, int end_col, int next_row) {
  report_state& report = current_report();
  lines_.end_line();
  if (report.row_labels_shown) lines_.add_blanks(field_width + 1);
  for (int j = first_col; j < end_col; ++j) lines_.add_right(chunk_.getcollab(j));
  lines_.end_line();
  // Before a group's first row the separating empty line is the group break
  // itself, printed with the row. The count stays 3 either way.
  if (!(settings().group_breaks && has_group_break(chunk_.getrowlab(next_row)))) lines_.end_line();
  report.line_count += 3;
}

void table_printer::break_page(int first_col, int end_col, int next_row, bool with_header) {
  report_state& report = current_report();
  bool continuous = settings().continuous_report;
  lines_.flush();
  if (!continuous) print_page_header();
  report.line_count = 0;
  if (!continuous && with_header) print_column_header(first_col, end_col, next_row);
}

void table_printer::print_table_rows(long long first_row, int first_col, long long end_row, int end_col) {
  report_state& report = current_report();
  const run_settings& run = settings();
  if (report.line_count > last_block_start) {
    if (!run.continuous_report) print_page_header();
    report.line_count = 0;
  }
  if (report.title_pending) print_section_title(title_);
  print_column_header(first_col, end_col, 0);

  std::string label;
  int r = 0;
  for (long long i = first_row; i < end_row; ++i) {
    if (report.row_labels_shown) {
      label = chunk_.getrowlab(r);
      if (has_group_break(label)) {
        // The marker is never shown: the label prints with bit 7 cleared.
        label[0] = static_cast<char>(static_cast<unsigned char>(label[0]) & 0x7F);
        if (run.group_breaks) {
          lines_.end_line();
          report.line_count += 1;
          if (report.line_count > page_lines) break_page(first_col, end_col, r, true);
        }
      }
      lines_.add_left(label);
    }
    lines_.add_fields(values_.fields(r, first_col, end_col));
    lines_.end_line();
    report.line_count += 1;
    r += 1;
    // The column header is repeated only when another row of the block follows.
    if (report.line_count > page_lines) break_page(first_col, end_col, r, i + 1 < end_row);
  }
  lines_.flush();
}

}  // namespace

void print_result_file(std::string_view name, std::string_view title) {
  report_state& report = current_report();
  report.title_pending = true;
  std::string file_name =
      !name.empty() && name[0] == '.' ? settings().base_name + std::string(name) : std::string(name);

  token_reader reader(file_name);
  if (!reader.is_open()) fatal_error("Print results: cannot open data file", file_name);
  std::string_view token;
  auto read_or_fail = [&](const char* message) {
    if (!reader.read(token)) fatal_error(message, file_name);
    return token;
  };
  int rows = to_integer(read_or_fail("Print results: error in data file"));
  int cols = to_integer(read_or_fail("Print results: error in data file"));
  if (rows == 0 || cols == 0) return;
  // A negative count can only come from a damaged header.
  if (rows < 0 || cols < 0) fatal_error("Print results: error in data file", file_name);
  // Each column label takes at least one byte and a separator: a header that
  // announces more labels than the file can hold fails on them, and does so
  // before the chunk is sized for them.
  long long file_size = reader.file_size();
  if (file_size >= 0 && 2LL * cols > file_size)
    fatal_error("Print results: error in raw data file", file_name);

  report.row_labels_shown = rows != 1;
  report.columns_per_block = report.row_labels_shown ? 6 : 7;
  const int block = report.columns_per_block;

  // The chunk matrix holds the labels: room for the largest chunk, and no
  // more rows than the file has (a one-row file with many columns holds one
  // row, not fifty).
  matrix chunk(std::min(rows, chunk_rows), cols);
  for (int j = 0; j < cols; ++j) chunk.setcollab(j, read_or_fail("Print results: error in raw data file"));

  // A table that fits the rest of the page in all its blocks starts there;
  // any other starts on a new page.
  if (report.line_count < page_lines) {
    long long other_blocks = (cols - 1) / block;
    long long need = 3 * other_blocks + (other_blocks + 1) * rows + 6;
    if (need > page_lines - report.line_count) report.line_count = page_lines + 1;
  }

  chunk_fields values(cols);
  table_printer printer(chunk, values, title);
  long long start = 0;
  while (start < rows) {
    long long size = report.title_pending ? first_chunk_rows : chunk_rows;
    if (start + size > rows) size = rows - start;
    values.clear();
    for (int j = 0; j < size; ++j) {
      read_or_fail("Print results: error in data file");
      if (report.row_labels_shown) chunk.setrowlab(j, token);
      for (int k = 0; k < cols; ++k) values.add(read_or_fail("Print results: error in data file"));
    }
    for (int c = 0; c < cols;) {
      int end_col = c + std::min(block, cols - c);
      printer.print_table_rows(start, c, start + size, end_col);
      report.title_pending = false;
      c = end_col;
    }
    start += size;
  }
}

}  // namespace tarvona
