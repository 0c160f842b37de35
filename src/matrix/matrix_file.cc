// Reading and writing matrix files: the header R C, the C column labels, then
// each row's label and values. Written with one blank after every token and
// CR LF after every line, values in 6 significant digits.
#include <cstdio>
#include <memory>

#include "matrix/matrix.h"
#include "matrix/memory_limit.h"
#include "matrix/number_text.h"
#include "matrix/token_reader.h"

namespace tarvona {

matrix matrix::from_file(const std::string& file_name) {
  token_reader reader(file_name);
  if (!reader.is_open()) matrix_error("cannot open matrix file", file_name);
  std::string_view token;
  auto next = [&]() -> std::string_view {
    if (!reader.read(token)) matrix_error("error in matrix file", file_name);
    return token;
  };
  int rows = to_integer(next());
  int cols = to_integer(next());
  if (rows < 0 || cols < 0) matrix_error("error in matrix file", file_name);
  // Every token takes at least one byte and one separator after it, so a file
  // too short for its header can never be read whole: refuse it before
  // allocating what the header announces.
  long long size = reader.file_size();
  if (size >= 0) {
    long double tokens = static_cast<long double>(cols) + static_cast<long double>(rows) * (1.0L + cols);
    if (2.0L * tokens > static_cast<long double>(size)) matrix_error("error in matrix file", file_name);
  }
  matrix result;
  result.init_storage(rows, cols);
  for (int j = 0; j < cols; ++j) result.setcollab(j, next());
  for (int i = 0; i < rows; ++i) {
    result.setrowlab(i, next());
    double* values = result.row(i);
    for (int j = 0; j < cols; ++j) values[j] = to_number(next());
  }
  return result;
}

void matrix::write_file(const std::string& file_name) const { write_file(file_name, ncols_); }

void matrix::write_file(const std::string& file_name, int n) const {
  struct file_closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, file_closer> file(std::fopen(file_name.c_str(), "wb"));
  if (!file) matrix_error("cannot open output matrix file", file_name);
  if (n < 0 || n > ncols_) n = ncols_;
  std::string line;
  // Each line is written and flushed on its own, so a failed write leaves
  // the lines before it in the file.
  auto flush_line = [&] {
    line += "\r\n";
    if (std::fwrite(line.data(), 1, line.size(), file.get()) != line.size() || std::fflush(file.get()) != 0) {
      matrix_error("error writing matrix file", file_name);
    }
    line.clear();
  };
  line += format_integer(nrows_).view();
  line += ' ';
  line += format_integer(n).view();
  line += ' ';
  flush_line();
  for (int j = 0; j < n; ++j) {
    line += collab_[static_cast<std::size_t>(j)];
    line += ' ';
  }
  flush_line();
  for (int i = 0; i < nrows_; ++i) {
    line += rowlab_[static_cast<std::size_t>(i)];
    line += ' ';
    const double* values = row(i);
    for (int j = 0; j < n; ++j) {
      line += format_general(values[j], 6).view();
      line += ' ';
    }
    flush_line();
  }
  std::FILE* raw = file.release();
  if (std::fclose(raw) != 0) matrix_error("error writing matrix file", file_name);
}

}  // namespace tarvona
