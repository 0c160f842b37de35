// The matrix: a dense rows-by-columns matrix of doubles in which every row and
// every column carries a label of at most 10 bytes. Labels travel with the
// numbers through every copy, product, transpose and file. Value semantics:
// every copy, assignment and returned result is a deep copy.
//
// Storage is one contiguous row-major block. Every check failure ends the run
// through matrix_error.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvona {

/// The matrix engine's error exit: ends the run (exit 1) with the line
/// "Matrix: ", the upper-cased message, one blank and the upper-cased detail.
[[noreturn]] void matrix_error(std::string_view message, std::string_view detail);

class matrix {
 public:
  static constexpr std::size_t max_label_size = 10;

  /// rows x cols, every element `fill`, initial labels r1.. and c1...
  matrix(int rows, int cols, double fill = 0.0);
  /// rows x cols from `values` in row order, initial labels.
  matrix(int rows, int cols, const double* values);
  /// n x n identity; `kind` must begin with 'I' ("error in call to identity matrix").
  static matrix identity(std::string_view kind, int n);
  /// The matrix stored in a matrix file.
  static matrix from_file(const std::string& file_name);
  /// Reads a matrix file as from_file does, but reports a file that from_file
  /// would refuse by returning false, printing nothing; `result` is then
  /// unspecified. Lets a caller choose a path before it commits to one.
  static bool try_from_file(const std::string& file_name, matrix& result);

  int nrows() const { return nrows_; }
  int ncols() const { return ncols_; }

  /// Element (i, j), checked: "call to val with index out of range".
  double& val(int i, int j);
  double val(int i, int j) const;
  /// Unchecked element access and row pointers, for the engine and hot loops.
  double& at(int i, int j) { return values_[index(i, j)]; }
  double at(int i, int j) const { return values_[index(i, j)]; }
  double* row(int i) { return values_.data() + index(i, 0); }
  const double* row(int i) const { return values_.data() + index(i, 0); }

  /// Labels, checked ("call to getrowlab with illegal index" and siblings).
  /// A label longer than 10 bytes is cut to 10 bytes.
  const std::string& getrowlab(int i) const;
  const std::string& getcollab(int j) const;
  const std::string& setrowlab(int i, std::string_view text);
  const std::string& setcollab(int j, std::string_view text);
  /// Column label j becomes prefix + (j+1); label_cols("Factor") gives Factor1...
  void label_cols(std::string_view prefix);
  void label_rows(std::string_view prefix);

  /// Writes the matrix file; with n, only the first n columns (0 <= n <= ncols).
  void write_file(const std::string& file_name) const;
  void write_file(const std::string& file_name, int n) const;

  // Label-list copies: copy the first n labels of a list of src into this
  // matrix's list; n = -1 means the whole list, which must match in length.
  void copyrlfrl(const matrix& src, int n);
  void copyrlfcl(const matrix& src, int n);
  void copyclfrl(const matrix& src, int n);
  void copyclfcl(const matrix& src, int n);

  /// Row src_row of src (values, then label) into row dest_row of this matrix.
  void copy_row(const matrix& src, int src_row, int dest_row);
  /// Column src_col of src (values, then label) into column dest_col.
  void copy_column(const matrix& src, int src_col, int dest_col);
  void swap_columns(int c1, int c2);
  void swap_rows(int r1, int r2);
  matrix transpose() const;

  matrix operator+(const matrix& b) const;
  matrix operator-(const matrix& b) const;
  /// Matrix product; each entry summed over k in increasing order.
  matrix operator*(const matrix& b) const;
  matrix operator*(double x) const;
  matrix operator+(double x) const;
  matrix operator-(double x) const;
  matrix operator-() const;

  /// n x 1: the reciprocal of each column's largest absolute value.
  matrix scale() const;
  /// Crout LU decomposition on the columns with implicit pivoting.
  matrix lu_decomp(matrix& index, int& parity) const;
  /// Applied to an LU result: solves in place for b (n x 1).
  void back_subst(const matrix& index, matrix& b) const;
  /// Inverse; labels "c1".."cn" on the rows and "r1".."rn" on the columns.
  matrix inverse() const;
  double determinant() const;

  /// Cyclic Jacobi on this symmetric matrix: eigenvalues end on the diagonal
  /// (descending on convergence); returns the eigenvector matrix.
  matrix jacobi();
  /// Scales the first ncols(E) eigenvector columns to loadings.
  void to_loadings(matrix eigenvalues);
  double trace() const;

  /// Column of the largest absolute value in `row` (first wins, zeros give 0).
  int maxabs_col(int row) const;
  /// Quicksort of list[lo..hi] by the values of column `col`.
  void sort_index(std::vector<int>& list, int lo, int hi, int col) const;
  /// Rows grouped by maxabs_col, descending within a group, group-break markers.
  matrix sort_pattern() const;

 private:
  matrix() = default;
  void init_storage(int rows, int cols);
  std::size_t index(int i, int j) const {
    return static_cast<std::size_t>(i) * static_cast<std::size_t>(ncols_) + static_cast<std::size_t>(j);
  }

  std::vector<double> values_;
  std::vector<std::string> rowlab_;
  std::vector<std::string> collab_;
  int nrows_ = 0;
  int ncols_ = 0;
};

}  // namespace tarvona
