#include "factor_rotation/oblique_gradient_projection.h"

#include <cmath>

#include "factor_rotation/ordered_products.h"

namespace tarvona {

namespace {

// The loadings A inverse(T)' and their criterion at some T.
struct oblique_point {
  Eigen::MatrixXd inverse_transposed;
  Eigen::MatrixXd rotated;
  criterion_evaluation evaluation;
};

oblique_point evaluate(const Eigen::MatrixXd& loadings, const Eigen::MatrixXd& t,
                       const rotation_criterion& criterion) {
  oblique_point point;
  point.inverse_transposed = t.partialPivLu().inverse().transpose();
  point.rotated = ordered_product(loadings, point.inverse_transposed);
  point.evaluation = criterion(point.rotated);
  return point;
}

// The criterion's gradient with respect to T, -inverse(T)' Gq' L; only for
// the points accepted, since a rejected step needs the value alone.
Eigen::MatrixXd gradient_of(const oblique_point& point) {
  const Eigen::MatrixXd inner = ordered_transposed_product(point.evaluation.gradient, point.rotated);
  return -point.inverse_transposed.lazyProduct(inner);
}

}  // namespace

gradient_projection_solution oblique_gradient_projection(const Eigen::MatrixXd& loadings,
                                                         const Eigen::MatrixXd& start,
                                                         const rotation_criterion& criterion,
                                                         int max_iterations) {
  const Eigen::Index k = start.cols();
  Eigen::MatrixXd t = start;
  oblique_point current = evaluate(loadings, t, criterion);
  Eigen::MatrixXd gradient = gradient_of(current);
  double step = 1.0;
  gradient_projection_solution solution;
  for (int iteration = 0;; ++iteration) {
    Eigen::MatrixXd projected = gradient;
    for (Eigen::Index j = 0; j < k; ++j) {
      const double along = t.col(j).dot(gradient.col(j));
      projected.col(j) -= along * t.col(j);
    }
    const double norm = std::sqrt(projected.squaredNorm());
    solution.iterations = iteration;
    solution.gradient_norm = norm;
    solution.converged = norm < projected_gradient_tolerance;
    if (solution.converged || iteration == max_iterations) break;
    // Each iteration first tries twice the last accepted step, then halves
    // it at most ten times; the last candidate is taken even without the
    // promised decrease, as GPArotation does.
    step *= 2.0;
    Eigen::MatrixXd candidate;
    oblique_point trial;
    for (int halving = 0; halving <= 10; ++halving) {
      candidate = t - step * projected;
      for (Eigen::Index j = 0; j < k; ++j) candidate.col(j) /= std::sqrt(candidate.col(j).squaredNorm());
      trial = evaluate(loadings, candidate, criterion);
      if (current.evaluation.value - trial.evaluation.value > 0.5 * norm * norm * step) break;
      step /= 2.0;
    }
    // A step into a region where the criterion is not a number (a singular
    // transformation) is never taken: the rotation stops unconverged.
    if (!std::isfinite(trial.evaluation.value)) break;
    t = std::move(candidate);
    current = std::move(trial);
    gradient = gradient_of(current);
  }
  solution.loadings = std::move(current.rotated);
  solution.transformation = std::move(t);
  solution.value = current.evaluation.value;
  return solution;
}

}  // namespace tarvona
