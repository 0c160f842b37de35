/*
 * Builds matrices and gives checked access to their elements and labels. Both constructors go
 * through init_storage, which sizes the values and the two label lists, zeroes every value and
 * gives the labels "r1".. and "c1"... The setters and numbered_label cut each label to
 * max_label_size bytes. Every failed check here, and a failed allocation, ends in matrix_error,
 * which throws run_ended with the message and detail upper-cased.
 */
#include "matrix/matrix.h"

#include <new>

#include "run/fatal_error.h"
#include "matrix/memory_limit.h"
#include "text/number_text.h"

namespace tarvona {

void matrix_error(std::string_view message, std::string_view detail) {
  throw run_ended(run_ended::exit_kind::matrix, "Matrix: " + to_upper(message) + ' ' + to_upper(detail));
}

namespace {

std::string numbered_label(std::string_view prefix, int number) {
  std::string label(prefix);
  label += format_integer(number).view();
  // The cut comes after the number is appended, so a 10-byte prefix loses its number entirely:
  // prefix "Eigenvalue" with number 3 stays "Eigenvalue".
  if (label.size() > matrix::max_label_size) label.resize(matrix::max_label_size);
  return label;
}

}  // namespace

void matrix::init_storage(int rows, int cols) {
  if (rows < 0 || cols < 0) matrix_error("bad matrix size", "");
  if (!fits_memory_limit(rows, cols)) matrix_error("not enough memory for matrix", "");
  try {
    rowlab_.clear();
    collab_.clear();
    rowlab_.reserve(static_cast<std::size_t>(rows));
    collab_.reserve(static_cast<std::size_t>(cols));
    for (int i = 0; i < rows; ++i) rowlab_.push_back(numbered_label("r", i + 1));
    for (int j = 0; j < cols; ++j) collab_.push_back(numbered_label("c", j + 1));
    values_.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), 0.0);
  } catch (const std::bad_alloc&) {
    matrix_error("not enough memory for matrix", "");
  }
  // The counts are set only once the vectors have their full sizes, so index() never addresses
  // past them.
  nrows_ = rows;
  ncols_ = cols;
}

matrix::matrix(int rows, int cols, double fill) {
  init_storage(rows, cols);
  // A zero fill skips the second pass because init_storage has already zeroed every value.
  if (fill != 0.0) values_.assign(values_.size(), fill);
}

matrix::matrix(int rows, int cols, const double* values) {
  init_storage(rows, cols);
  // Reads exactly rows * cols doubles from values, in row order.
  values_.assign(values, values + values_.size());
}

matrix matrix::identity(std::string_view kind, int n) {
  // Only the first character is tested, so "I" and "Identity" are both accepted.
  if (kind.empty() || kind[0] != 'I') matrix_error("error in call to identity matrix", "");
  matrix result(n, n);
  for (int i = 0; i < n; ++i) result.at(i, i) = 1.0;
  return result;
}

double& matrix::val(int i, int j) {
  if (i < 0 || i >= nrows_ || j < 0 || j >= ncols_) matrix_error("call to val with index out of range", "");
  return at(i, j);
}

double matrix::val(int i, int j) const {
  if (i < 0 || i >= nrows_ || j < 0 || j >= ncols_) matrix_error("call to val with index out of range", "");
  return at(i, j);
}

const std::string& matrix::getrowlab(int i) const {
  if (i < 0 || i >= nrows_) matrix_error("call to getrowlab with illegal index", "");
  return rowlab_[static_cast<std::size_t>(i)];
}

const std::string& matrix::getcollab(int j) const {
  if (j < 0 || j >= ncols_) matrix_error("call to getcollab with illegal index", "");
  return collab_[static_cast<std::size_t>(j)];
}

const std::string& matrix::setrowlab(int i, std::string_view text) {
  if (i < 0 || i >= nrows_) matrix_error("call to setrowlab with illegal index", "");
  std::string& label = rowlab_[static_cast<std::size_t>(i)];
  // A 12-byte text keeps its first 10 bytes; the stored label is returned.
  label.assign(text.substr(0, max_label_size));
  return label;
}

const std::string& matrix::setcollab(int j, std::string_view text) {
  if (j < 0 || j >= ncols_) matrix_error("call to setcollab with illegal index", "");
  std::string& label = collab_[static_cast<std::size_t>(j)];
  label.assign(text.substr(0, max_label_size));
  return label;
}

void matrix::label_cols(std::string_view prefix) {
  for (int j = 0; j < ncols_; ++j) collab_[static_cast<std::size_t>(j)] = numbered_label(prefix, j + 1);
}

void matrix::label_rows(std::string_view prefix) {
  for (int i = 0; i < nrows_; ++i) rowlab_[static_cast<std::size_t>(i)] = numbered_label(prefix, i + 1);
}

}  // namespace tarvona
