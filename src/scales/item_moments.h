// The first pass over the data: for the items the scales use, their means,
// covariances (divisor n - 1, as R's cov) and observed minima and maxima.
// Co-moments are updated about the running mean, as the program's own
// correlation pass does, so data far from zero keep their precision.
#pragma once

#include <Eigen/Dense>
#include <vector>

#include "scales/data_file.h"

namespace tarvona {

struct item_moments {
  long long observations = 0;
  std::vector<int> items;  ///< variable indices, increasing
  Eigen::VectorXd means;
  Eigen::VectorXd minima;
  Eigen::VectorXd maxima;
  Eigen::MatrixXd covariance;

  /// The position of variable `variable` in `items`.
  int position(int variable) const;
};

/// Reads every observation of `data` (opened, nothing read yet) for the
/// variables `items` (increasing indices).
item_moments read_item_moments(data_file& data, const std::vector<int>& items);

}  // namespace tarvona
