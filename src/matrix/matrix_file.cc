// Reading and writing matrix files: the header R C, the C column labels, then
// each row's label and values. Written with one blank after every token and
// CR LF after every line, values in 6 significant digits.
#include <cstdio>
#include <memory>

#include "matrix/matrix.h"
#include "text/file_handle.h"
#include "matrix/memory_limit.h"
#include "text/number_text.h"
#include "text/token_reader.h"

namespace tarvona {

namespace {

// The reader behind from_file and try_from_file: `quiet` turns every refusal
// into a false result instead of a matrix error.
bool read_matrix_file(const std::string& file_name, matrix& result, bool quiet) {
  token_reader reader(file_name);
  auto refuse = [&](std::string_view message) {
    if (!quiet) matrix_error(message, file_name);
    return false;
  };
  if (!reader.is_open()) return refuse("cannot open matrix file");
  std::string_view token;
  if (!reader.read(token)) return refuse("error in matrix file");
  int rows = to_integer(token);
  if (!reader.read(token)) return refuse("error in matrix file");
  int cols = to_integer(token);
  if (rows < 0 || cols < 0) return refuse("error in matrix file");
  // Every token takes at least one byte and one separator after it, so a file
  // too short for its header can never be read whole: refuse it before
  // allocating what the header announces.
  long long size = reader.file_size();
  if (size >= 0) {
    long double tokens = static_cast<long double>(cols) + static_cast<long double>(rows) * (1.0L + cols);
    if (2.0L * tokens > static_cast<long double>(size)) return refuse("error in matrix file");
  }
  if (quiet && !fits_memory_limit(rows, cols)) return false;
  result = matrix(rows, cols);
  for (int j = 0; j < cols; ++j) {
    if (!reader.read(token)) return refuse("error in matrix file");
    result.setcollab(j, token);
  }
  for (int i = 0; i < rows; ++i) {
    if (!reader.read(token)) return refuse("error in matrix file");
    result.setrowlab(i, token);
    double* values = result.row(i);
    for (int j = 0; j < cols; ++j) {
      if (!reader.read(token)) return refuse("error in matrix file");
      values[j] = to_number(token);
    }
  }
  return true;
}

}  // namespace

matrix matrix::from_file(const std::string& file_name) {
  matrix result(0, 0);
  read_matrix_file(file_name, result, false);
  return result;
}

bool matrix::try_from_file(const std::string& file_name, matrix& result) {
  return read_matrix_file(file_name, result, true);
}

void matrix::write_file(const std::string& file_name) const { write_file(file_name, ncols_); }

void matrix::write_file(const std::string& file_name, int n) const {
  file_handle file = open_file(file_name, "wb");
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
