#include "factor_rotation/geomin_criterion.h"

#include <cmath>

namespace tarvona {

criterion_evaluation geomin_criterion(const Eigen::MatrixXd& loadings, double epsilon) {
  const Eigen::Index p = loadings.rows();
  const Eigen::Index k = loadings.cols();
  const double factors = static_cast<double>(k);
  criterion_evaluation result;
  result.gradient.resize(p, k);
  double total = 0.0;
  for (Eigen::Index i = 0; i < p; ++i) {
    // The geometric mean from the product and one logarithm, which is ten
    // times cheaper than a logarithm per loading; the sum of logarithms
    // only when the product leaves the safe range of doubles.
    double product = 1.0;
    for (Eigen::Index j = 0; j < k; ++j) product *= loadings(i, j) * loadings(i, j) + epsilon;
    double log_product = 0.0;
    if (product > 1e-280 && product < 1e280) {
      log_product = std::log(product);
    } else {
      for (Eigen::Index j = 0; j < k; ++j) log_product += std::log(loadings(i, j) * loadings(i, j) + epsilon);
    }
    const double mean = std::exp(log_product / factors);
    total += mean;
    for (Eigen::Index j = 0; j < k; ++j) {
      const double raised = loadings(i, j) * loadings(i, j) + epsilon;
      result.gradient(i, j) = (2.0 / factors) * (loadings(i, j) / raised) * mean;
    }
  }
  result.value = total;
  return result;
}

}  // namespace tarvona
