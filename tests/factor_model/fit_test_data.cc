/*
 * Produces the Eigen correlation matrices the factor-model tests use. Fixtures and the survey data
 * are read with matrix::from_file and copied entry by entry, and model_correlations builds one
 * from given loadings. Paths come from the TARVONA_TEST_DATA and TARVONA_SOURCE_DIR macros, which
 * the build must define.
 */
#include "factor_model/fit_test_data.h"

#include <cmath>
#include <fstream>
#include <iomanip>

#include "matrix/matrix.h"

namespace tarvona::testing {

Eigen::MatrixXd fixture_correlations(const std::string& name) {
  const matrix stored = matrix::from_file(std::string(TARVONA_TEST_DATA) + "/" + name);
  Eigen::MatrixXd r(stored.nrows(), stored.ncols());
  for (int i = 0; i < stored.nrows(); ++i) {
    for (int j = 0; j < stored.ncols(); ++j) r(i, j) = stored.at(i, j);
  }
  return r;
}

Eigen::MatrixXd survey_correlations() {
  const matrix data = matrix::from_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat");
  Eigen::MatrixXd x(data.nrows(), data.ncols());
  for (int i = 0; i < data.nrows(); ++i) {
    for (int j = 0; j < data.ncols(); ++j) x(i, j) = data.at(i, j);
  }
  const Eigen::MatrixXd centred = x.rowwise() - x.colwise().mean();
  // The cross-product is not divided by N - 1, since that factor cancels when the matrix is scaled
  // to a unit diagonal.
  const Eigen::MatrixXd covariance = centred.transpose() * centred;
  const Eigen::VectorXd scale = covariance.diagonal().cwiseSqrt().cwiseInverse();
  Eigen::MatrixXd r = scale.asDiagonal() * covariance * scale.asDiagonal();
  // Overwriting the diagonal removes the rounding left by the scaling, so each diagonal entry is
  // exactly 1.
  r.diagonal().setOnes();
  return r;
}

Eigen::MatrixXd model_correlations(const std::vector<std::vector<double>>& loadings, double noise) {
  const Eigen::Index p = static_cast<Eigen::Index>(loadings.size());
  // The column count comes from the first row, so there must be at least one row and every row
  // must have that many entries.
  const Eigen::Index k = static_cast<Eigen::Index>(loadings[0].size());
  Eigen::MatrixXd l(p, k);
  for (Eigen::Index i = 0; i < p; ++i) {
    for (Eigen::Index j = 0; j < k; ++j)
      l(i, j) = loadings[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  }
  Eigen::MatrixXd r = l * l.transpose();
  for (Eigen::Index i = 0; i < p; ++i) {
    for (Eigen::Index j = 0; j < i; ++j) {
      // The shift depends only on the position, e.g. noise times sin(4) at (1, 0), and goes to
      // both (i, j) and (j, i) to keep r symmetric.
      const double shift = noise * std::sin(static_cast<double>(3 * i + 7 * j + 1));
      r(i, j) += shift;
      r(j, i) += shift;
    }
  }
  r.diagonal().setOnes();
  return r;
}

void write_plain_matrix(const std::string& path, const Eigen::MatrixXd& r) {
  std::ofstream out(path);
  // Seventeen significant digits let every double read back to the same value; the first line
  // holds only the row count.
  out << r.rows() << "\n" << std::setprecision(17);
  for (Eigen::Index i = 0; i < r.rows(); ++i) {
    for (Eigen::Index j = 0; j < r.cols(); ++j) out << r(i, j) << (j + 1 == r.cols() ? "\n" : " ");
  }
}

}  // namespace tarvona::testing
