/*
 * Builds the efa_input of an analysis either from a data set or from a typed correlation matrix.
 * read_data_set reads the data file once: for Pearson correlations it hands the table to
 * input_from_table, and for polychoric ones it also collects category tables and raw rows.
 * input_from_table refuses constant variables and smooths pairwise correlations.
 * read_correlation_file parses a matrix file, and input_from_matrix checks its diagonal and
 * symmetry and averages each mirrored pair. require_positive_definite is a separate check that
 * explains a failure and names a collinear variable when one is found.
 */
#include "efa/correlation_input.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "association/category_tables.h"
#include "data_set/data_table.h"
#include "efa/efa_error.h"
#include "factor_retention/adequacy.h"
#include "matrix/matrix.h"
#include "polychoric/missing_answers.h"
#include "polychoric/ordinal_data.h"
#include "polychoric/polychoric_covariance.h"
#include "run/data_set_name.h"
#include "text/number_text.h"

namespace tarvona {

namespace {

// Entries of a typed matrix agree with their mirror and with 1 on the
// diagonal to this much (a .cor file holds 6 significant digits).
constexpr double typed_tolerance = 1e-6;

// Messages show six significant digits, matching the precision of a .cor file.
std::string shown(double value) { return std::string(format_general(value, 6).view()); }

// Keeps every observation's values, row after row.
struct value_keeper : observation_visitor {
  // The keeper is attached to a request only when values is non-null, so visit never writes
  // through a null pointer.
  std::vector<double>* values = nullptr;
  std::size_t variables = 0;
  void visit(std::string_view, const double* row) override { values->insert(values->end(), row, row + variables); }
};

}  // namespace

efa_input read_data_set(const std::string& data_set, bool polychoric, missing_method missing, int threads,
                        std::vector<double>* values, bool categories) {
  data_file file(data_file_name(data_set));
  value_keeper keeper;
  keeper.values = values;
  keeper.variables = file.labels().size();
  // Reserves one row of values per observation the file reports.
  if (values) values->reserve(keeper.variables * static_cast<std::size_t>(file.observations()));
  data_request plain;
  plain.missing = missing;
  plain.threads = threads;
  // On the Pearson path the keeper gathers the raw rows while file.read builds the table.
  if (!polychoric) {
    data_request request = plain;
    if (values) request.visitor = &keeper;
    return input_from_table(file.read(request), data_set_base_name(data_set));
  }
  // A constant variable is named before the tables are looked at.
  ordinal_data data;
  std::vector<double> rows;
  std::optional<category_codes> codes;
  {
    const int items = static_cast<int>(file.labels().size());
    category_table_stream stream(items);
    // Category codes are collected only when categories are asked for.
    std::optional<category_code_stream> code_stream;
    if (categories) code_stream.emplace(items);
    // The answers are kept row by row too: the default number of factors
    // comes from resampling them, and a bootstrap draws from them.
    struct feed : observation_visitor {
      category_table_stream* stream;
      category_code_stream* codes;
      std::vector<double> rows;
      int items = 0;
      void visit(std::string_view, const double* row) override {
        stream->add(row);
        if (codes != nullptr) codes->add(row);
        // Rows are kept whether or not codes are collected.
        rows.insert(rows.end(), row, row + items);
      }
    } visitor;
    visitor.stream = &stream;
    visitor.codes = code_stream ? &*code_stream : nullptr;
    visitor.items = items;
    data_request request = plain;
    request.visitor = &visitor;
    // Missing answers are refused on this path unless --missing listwise is chosen.
    if (missing != missing_method::listwise)
      request.missing_refused =
          "--cor poly does not take missing answers yet (--missing listwise leaves "
          "such observations out)";
    data.table = file.read(request);
    efa_input checked = input_from_table(data.table, data_set_base_name(data_set));
    data.polychoric = polychoric_correlations(stream.finish(), checked.names, threads);
    // The codes are finished with the categories the polychoric pass found.
    if (code_stream) codes = code_stream->finish(data.polychoric.categories);
    rows = std::move(visitor.rows);
  }
  efa_input input = input_from_table(std::move(data.table), data_set_base_name(data_set));
  // Converts the row-major rows to column-major item_columns: with n = 2 and p = 3, [a1 a2 a3 b1
  // b2 b3] becomes [a1 b1 a2 b2 a3 b3].
  input.item_columns = columns_of_rows(rows, input.observations, static_cast<int>(input.names.size()));
  // Moved only after columns_of_rows has read the rows.
  if (values) *values = std::move(rows);
  const Eigen::Index p = static_cast<Eigen::Index>(input.names.size());
  // The polychoric matrix is row-major p by p and replaces the Pearson r from the table.
  for (Eigen::Index j = 0; j < p; ++j)
    for (Eigen::Index k = 0; k < p; ++k)
      input.r(j, k) = data.polychoric.matrix[static_cast<std::size_t>(j * p + k)];
  input.polychoric = std::move(data.polychoric);
  input.categories = std::move(codes);
  return input;
}

std::vector<double> columns_of_rows(const std::vector<double>& rows, long long observations, int variables) {
  const std::size_t n = static_cast<std::size_t>(observations);
  const std::size_t p = static_cast<std::size_t>(variables);
  // The pass kept one row per observation it counted; anything else is a
  // fault of the caller, not of the data.
  if (rows.size() != n * p) throw std::logic_error("columns_of_rows: the rows do not match the observations");
  std::vector<double> columns(n * p);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < p; ++j) columns[j * n + i] = rows[i * p + j];
  return columns;
}

efa_input input_from_table(data_table table, const std::string& base) {
  for (int j = 0; j < table.variables; ++j) {
    // Only the first constant variable is reported; the message names the file when the table has
    // a file name.
    if (table.standard_deviations[static_cast<std::size_t>(j)] != 0.0) continue;
    const std::string& label = table.labels[static_cast<std::size_t>(j)];
    if (table.file_name.empty()) throw efa_error("variable " + label + " is constant; leave it out");
    throw efa_error(table.file_name + ": variable " + label +
                    " is constant; leave it out (tarvona-check lists every constant variable)");
  }
  efa_input input;
  input.base = base;
  input.source = table.file_name;
  input.observations = table.observations;
  input.names = std::move(table.labels);
  input.r = std::move(table.correlations);
  input.means = std::move(table.means);
  input.standard_deviations = std::move(table.standard_deviations);
  input.missing = std::move(table.missing);
  // The smoothing result sets pairwise_smoothed, which require_positive_definite later reads to
  // skip its check.
  input.pairwise_smoothed = smooth_pairwise_correlations(input.r, input.missing);
  return input;
}

efa_input read_correlation_file(const std::string& data_set, const std::string& file_name, int observations) {
  // Opening a stream first lets the message carry errno's reason.
  if (!std::ifstream(file_name)) throw efa_error("cannot open " + file_name + ": " + std::strerror(errno));
  // The 1 x 1 matrix is a placeholder that try_from_file fills.
  matrix stored(1, 1);
  if (!matrix::try_from_file(file_name, stored))
    throw efa_error(file_name +
                    ": not a matrix file (the numbers of rows and columns, the column labels, "
                    "then each row's label and values)");
  const int p = stored.nrows();
  if (p != stored.ncols())
    throw efa_error(file_name + ": the matrix is " + std::to_string(p) + " x " +
                    std::to_string(stored.ncols()) + ", not square");
  if (p < 2) throw efa_error(file_name + ": a correlation matrix of at least 2 variables is needed");
  std::vector<std::string> names;
  Eigen::MatrixXd r(p, p);
  for (int i = 0; i < p; ++i) {
    // Row labels become the variable names; column labels appear only in messages.
    names.push_back(stored.getrowlab(i));
    for (int j = 0; j < p; ++j) {
      const double value = stored.at(i, j);
      // Any non-finite entry is refused, named by its row and column labels.
      if (!std::isfinite(value))
        throw efa_error(file_name + ": row " + stored.getrowlab(i) + ", column " + stored.getcollab(j) +
                        " is not a number");
      r(i, j) = value;
    }
  }
  return input_from_matrix(std::move(r), std::move(names), observations, data_set_base_name(data_set),
                           file_name);
}

efa_input input_from_matrix(Eigen::MatrixXd r, std::vector<std::string> names, int observations,
                            const std::string& base, const std::string& source) {
  // With no source, messages carry no prefix.
  const std::string where = source.empty() ? std::string() : source + ": ";
  efa_input input;
  input.base = base;
  input.source = source;
  // No data rows are held, only the stated observation count.
  input.from_data = false;
  input.observations = observations;
  input.names = std::move(names);
  input.r = std::move(r);
  const Eigen::Index p = input.r.rows();
  for (Eigen::Index i = 0; i < p; ++i) {
    const std::string& name_i = input.names[static_cast<std::size_t>(i)];
    if (std::abs(input.r(i, i) - 1.0) > typed_tolerance)
      throw efa_error(where + "not a correlation matrix: the diagonal holds " + shown(input.r(i, i)) +
                      " for " + name_i + ", not 1");
    for (Eigen::Index j = 0; j < i; ++j) {
      // Each pair is checked once, with j < i, and both cells get the mean: 0.5 and 0.5000004
      // become 0.5000002.
      if (std::abs(input.r(i, j) - input.r(j, i)) > typed_tolerance)
        throw efa_error(where + "not symmetric: row " + name_i + " holds " + shown(input.r(i, j)) +
                        " where row " + input.names[static_cast<std::size_t>(j)] + " holds " +
                        shown(input.r(j, i)));
      const double mean = 0.5 * (input.r(i, j) + input.r(j, i));
      input.r(i, j) = mean;
      input.r(j, i) = mean;
    }
    input.r(i, i) = 1.0;
  }
  return input;
}

void require_positive_definite(const efa_input& input) {
  // Smoothed matrices are positive definite by construction, if barely: as
  // psych factors its own, so are they.
  if (input.pairwise_smoothed || (input.polychoric && input.polychoric->smoothed)) return;
  Eigen::LLT<Eigen::MatrixXd> cholesky(input.r);
  const Eigen::VectorXd eigenvalues =
      Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd>(input.r, Eigen::EigenvaluesOnly).eigenvalues();
  // The matrix passes only when the Cholesky factor succeeds and the smallest eigenvalue exceeds
  // 1e-10. SelfAdjointEigenSolver returns eigenvalues in ascending order, so (0) is the smallest.
  if (cholesky.info() == Eigen::Success && eigenvalues(0) > 1e-10) return;
  // An eigenvalue of 0 within rounding is shown as 0: the matrix is singular,
  // and a variable that is a combination of others can be named.
  const bool singular = std::abs(eigenvalues(0)) <= 1e-9;
  std::string message =
      (input.source.empty() ? std::string() : input.source + ": ") +
      "the correlation matrix is not positive definite (smallest eigenvalue " +
      (singular ? std::string("0") : std::string(format_general(eigenvalues(0), 4).view())) + ")";
  const adequacy_result adequacy =
      singular ? assess_adequacy(input.r, std::max(input.observations, 2)) : adequacy_result{};
  // Only the first collinear variable is named, together with the variables it depends on.
  if (!adequacy.collinear.empty()) {
    const collinear_variable& first = adequacy.collinear.front();
    message += ": " + input.names[static_cast<std::size_t>(first.variable)] + " is a combination of";
    for (std::size_t i = 0; i < first.depends_on.size(); ++i)
      message += (i == 0 ? " " : ", ") + input.names[static_cast<std::size_t>(first.depends_on[i])];
  }
  throw efa_error(message + "; tarvona-check names every such variable");
}

}  // namespace tarvona
