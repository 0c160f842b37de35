// The items' moments the scales need: for the items the scales use, their
// means, covariances (divisor n - 1, as R's cov), correlations and observed
// minima and maxima, from the exact moments of one pass over the data.
#pragma once

#include <Eigen/Dense>
#include <vector>

#include "data_set/data_table.h"

namespace tarvona {

struct item_moments {
  long long observations = 0;
  std::vector<int> items;  ///< variable indices, increasing
  Eigen::VectorXd means;
  Eigen::VectorXd minima;
  Eigen::VectorXd maxima;
  Eigen::MatrixXd covariance;
  Eigen::MatrixXd correlations;  ///< the exact correlations of the pass

  /// The position of variable `variable` in `items`.
  int position(int variable) const;
};

/// The moments of the variables `table` measured.
item_moments moments_of_items(const data_table& table);

}  // namespace tarvona
