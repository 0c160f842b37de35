// The search over the uniquenesses that minres and maximum likelihood share:
// a bounded quasi-Newton search (L-BFGS-B) of a criterion of the p
// uniquenesses, each kept between 0.005 and 1. A bound that the minimum
// reaches is the mark of a Heywood case.
#pragma once

#include <Eigen/Dense>
#include <functional>

namespace tarvona {

/// The smallest uniqueness a search may reach (as R's factanal and psych's fa).
inline constexpr double uniqueness_lower_bound = 0.005;

/// The search ends when the largest component of the projected gradient is
/// below this; a search that cannot descend further counts as converged when
/// it is below converged_gradient.
inline constexpr double search_gradient = 1e-10;
inline constexpr double converged_gradient = 1e-6;
inline constexpr int search_iterations = 2000;

/// A criterion of the uniquenesses: returns its value and sets the gradient.
using uniqueness_criterion =
    std::function<double(const Eigen::VectorXd& uniquenesses, Eigen::VectorXd& gradient)>;

struct uniqueness_search_result {
  Eigen::VectorXd uniquenesses;
  double value = 0.0;
  double gradient_norm = 0.0;  ///< the largest component of the projected gradient
  int iterations = 0;
  bool converged = false;
};

/// Minimises `criterion` from `start` (moved inside the bounds first).
uniqueness_search_result search_uniquenesses(const uniqueness_criterion& criterion, Eigen::VectorXd start);

/// True for a uniqueness that the search left at its lower bound.
bool at_lower_bound(double uniqueness);

}  // namespace tarvona
