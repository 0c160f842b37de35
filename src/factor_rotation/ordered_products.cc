#include "factor_rotation/ordered_products.h"


namespace tarvona {

Eigen::MatrixXd ordered_product(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b) {
  const Eigen::Index rows = a.rows();
  const Eigen::Index inner = a.cols();
  Eigen::MatrixXd out = Eigen::MatrixXd::Zero(rows, b.cols());
  for (Eigen::Index j = 0; j < b.cols(); ++j) {
    double* target = out.col(j).data();
    for (Eigen::Index k = 0; k < inner; ++k) {
      const double* source = a.col(k).data();
      const double factor = b(k, j);
      for (Eigen::Index i = 0; i < rows; ++i) target[i] += source[i] * factor;
    }
  }
  return out;
}

Eigen::MatrixXd ordered_transposed_product(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b) {
  // Row by row of a and b, each row adding its outer product: every output
  // coefficient sums the rows in order, and the additions of one row to
  // the different coefficients are independent, so they run side by side.
  // The rows of a are copied with their width padded to whole blocks of
  // eight, so that the inner loop has no remainder to handle.
  constexpr Eigen::Index block = 8;
  const Eigen::Index width = a.cols();
  const Eigen::Index padded = (width + block - 1) / block * block;
  Eigen::MatrixXd rows = Eigen::MatrixXd::Zero(padded, a.rows());
  rows.topRows(width) = a.transpose();
  Eigen::MatrixXd sums = Eigen::MatrixXd::Zero(padded, b.cols());
  for (Eigen::Index i = 0; i < a.rows(); ++i) {
    const double* __restrict row = rows.col(i).data();
    for (Eigen::Index j = 0; j < b.cols(); ++j) {
      double* __restrict target = sums.col(j).data();
      const double factor = b(i, j);
      for (Eigen::Index start = 0; start < padded; start += block) {
        for (Eigen::Index k = start; k < start + block; ++k) target[k] += row[k] * factor;
      }
    }
  }
  return sums.topRows(width);
}

}  // namespace tarvona
