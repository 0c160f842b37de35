#include "scales/item_moments.h"

#include <algorithm>

namespace tarvona {

int item_moments::position(int variable) const {
  return static_cast<int>(std::lower_bound(items.begin(), items.end(), variable) - items.begin());
}

item_moments moments_of_items(const data_table& table) {
  item_moments moments;
  moments.items = table.measured;
  moments.observations = table.observations;
  const Eigen::Index q = static_cast<Eigen::Index>(table.measured.size());
  moments.means = Eigen::Map<const Eigen::VectorXd>(table.means.data(), q);
  moments.minima = Eigen::Map<const Eigen::VectorXd>(table.minima.data(), q);
  moments.maxima = Eigen::Map<const Eigen::VectorXd>(table.maxima.data(), q);
  moments.correlations = table.correlations;
  // From the rounded standard deviations (divisor n) and correlations, each
  // covariance rescaled to divisor n - 1.
  const double n = static_cast<double>(table.observations);
  const double rescale = n / (n - 1.0);
  moments.covariance.resize(q, q);
  for (Eigen::Index j = 0; j < q; ++j) {
    const double sd_j = table.standard_deviations[static_cast<std::size_t>(j)];
    for (Eigen::Index k = 0; k < q; ++k) {
      const double sd_k = table.standard_deviations[static_cast<std::size_t>(k)];
      const double r = j == k ? 1.0 : table.correlations(j, k);
      moments.covariance(j, k) = r * sd_j * sd_k * rescale;
    }
  }
  // Pairwise: the covariances of each pair's joint answers, as R's cov.
  if (table.missing.covariances.size() > 0) moments.covariance = table.missing.covariances;
  return moments;
}

}  // namespace tarvona
