// What the gradient projection engines minimise: a criterion is a function
// of the rotated loadings giving its value and its gradient with respect to
// those loadings. The engines turn that gradient into one for the
// transformation, so a new criterion is one such function and nothing else.
#pragma once

#include <Eigen/Dense>
#include <functional>

namespace tarvona {

/// A criterion's value at some loadings and its gradient there (same shape).
struct criterion_evaluation {
  double value = 0.0;
  Eigen::MatrixXd gradient;
};

/// A criterion bound to its parameters.
using rotation_criterion = std::function<criterion_evaluation(const Eigen::MatrixXd& loadings)>;

}  // namespace tarvona
