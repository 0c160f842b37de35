#include "factor_model/uniqueness_search.h"

#include <LBFGSB.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace tarvona {

namespace {

// The criterion as the solver calls it, remembering the lowest point seen:
// when the line search gives up near the minimum (the criterion no longer
// changes in its last digits) that point is the answer.
struct tracked_criterion {
  const uniqueness_criterion& criterion;
  Eigen::VectorXd best;
  Eigen::VectorXd best_gradient;
  double best_value = std::numeric_limits<double>::infinity();
  int descents = 0;  ///< how often the lowest point improved

  double operator()(const Eigen::VectorXd& x, Eigen::VectorXd& gradient) {
    const double value = criterion(x, gradient);
    if (!std::isfinite(value)) return value;
    if (value < best_value) {
      best_value = value;
      ++descents;
      best = x;
      best_gradient = gradient;
    }
    return value;
  }
};

double projected_gradient_norm(const Eigen::VectorXd& x, const Eigen::VectorXd& gradient) {
  double largest = 0.0;
  for (Eigen::Index i = 0; i < x.size(); ++i) {
    // The step a projected gradient step would take, cut at the bounds.
    const double moved = std::clamp(x(i) - gradient(i), uniqueness_lower_bound, 1.0);
    largest = std::max(largest, std::abs(moved - x(i)));
  }
  return largest;
}

}  // namespace

bool at_lower_bound(double uniqueness) { return uniqueness <= uniqueness_lower_bound * (1.0 + 1e-9); }

uniqueness_search_result search_uniquenesses(const uniqueness_criterion& criterion, Eigen::VectorXd start) {
  const Eigen::Index p = start.size();
  for (Eigen::Index i = 0; i < p; ++i) {
    if (!std::isfinite(start(i))) start(i) = 0.5;
    start(i) = std::clamp(start(i), uniqueness_lower_bound, 1.0);
  }
  LBFGSpp::LBFGSBParam<double> settings;
  settings.epsilon = search_gradient;
  settings.epsilon_rel = 0.0;
  settings.past = 0;
  settings.max_iterations = search_iterations;
  settings.max_linesearch = 20;
  LBFGSpp::LBFGSBSolver<double> solver(settings);
  const Eigen::VectorXd lower = Eigen::VectorXd::Constant(p, uniqueness_lower_bound);
  const Eigen::VectorXd upper = Eigen::VectorXd::Ones(p);
  tracked_criterion tracked{criterion, start, Eigen::VectorXd::Zero(p)};

  uniqueness_search_result result;
  Eigen::VectorXd x = start;
  double value = 0.0;
  try {
    result.iterations = solver.minimize(tracked, x, value, lower, upper);
  } catch (const std::exception&) {
    // The line search found no lower point: the best point seen stands, and
    // the steps that lowered the criterion count as the iterations.
    result.iterations = std::max(tracked.descents - 1, 0);
  }
  if (tracked.best.size() != p) tracked(start, tracked.best_gradient);
  result.uniquenesses = tracked.best;
  result.value = tracked.best_value;
  result.gradient_norm = projected_gradient_norm(tracked.best, tracked.best_gradient);
  result.converged = result.gradient_norm < converged_gradient && result.iterations < settings.max_iterations;
  return result;
}

}  // namespace tarvona
