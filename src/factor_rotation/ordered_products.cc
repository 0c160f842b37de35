#include "factor_rotation/ordered_products.h"

#include <vector>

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
  const Eigen::Index inner = a.rows();
  const Eigen::Index rows = a.cols();
  Eigen::MatrixXd out = Eigen::MatrixXd::Zero(rows, b.cols());
  // Row by row of a and b: each row adds its outer product, so every output
  // coefficient still sums the inner index in order.
  std::vector<double> row(static_cast<std::size_t>(rows));
  for (Eigen::Index i = 0; i < inner; ++i) {
    for (Eigen::Index k = 0; k < rows; ++k) row[static_cast<std::size_t>(k)] = a(i, k);
    for (Eigen::Index j = 0; j < b.cols(); ++j) {
      double* target = out.col(j).data();
      const double factor = b(i, j);
      for (Eigen::Index k = 0; k < rows; ++k) target[k] += row[static_cast<std::size_t>(k)] * factor;
    }
  }
  return out;
}

}  // namespace tarvona
