// The first pass over the data: for the items the scales use, their means,
// covariances (divisor n - 1, as R's cov) and observed minima and maxima.
// Co-moments are updated about the running mean, as the program's own
// correlation pass does, so data far from zero keep their precision.
#pragma once

#include <Eigen/Dense>
#include <functional>
#include <string_view>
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

/// Sees each observation's label and the values of the items as read.
using observation_sink = std::function<void(std::string_view label, const double* values)>;

/// Reads every observation of `data` (opened, nothing read yet) for the
/// variables `items` (increasing indices), showing each to `sink` if set.
item_moments read_item_moments(data_file& data, const std::vector<int>& items,
                               const observation_sink& sink = {});

}  // namespace tarvona
