#include "factor_rotation/oblique_gradient_projection.h"

#include <cmath>

#include "factor_rotation/ordered_products.h"

namespace tarvona {

namespace {

// The loadings A inverse(T)' and their criterion's gradient with respect to
// T, -inverse(T)' Gq' L.
struct oblique_point {
  Eigen::MatrixXd rotated;
  criterion_evaluation evaluation;
  Eigen::MatrixXd gradient;
};

oblique_point evaluate(const Eigen::MatrixXd& loadings, const Eigen::MatrixXd& t,
                       const rotation_criterion& criterion) {
  const Eigen::MatrixXd inverse = t.partialPivLu().inverse();
  oblique_point point;
  point.rotated = ordered_product(loadings, inverse.transpose());
  point.evaluation = criterion(point.rotated);
  const Eigen::MatrixXd inner = ordered_transposed_product(point.evaluation.gradient, point.rotated);
  point.gradient = -inverse.transpose().lazyProduct(inner);
  return point;
}

}  // namespace

gradient_projection_solution oblique_gradient_projection(const Eigen::MatrixXd& loadings,
                                                         const Eigen::MatrixXd& start,
                                                         const rotation_criterion& criterion,
                                                         int max_iterations) {
  const Eigen::Index k = start.cols();
  Eigen::MatrixXd t = start;
  oblique_point current = evaluate(loadings, t, criterion);
  double step = 1.0;
  gradient_projection_solution solution;
  for (int iteration = 0;; ++iteration) {
    Eigen::MatrixXd projected = current.gradient;
    for (Eigen::Index j = 0; j < k; ++j) {
      const double along = t.col(j).dot(current.gradient.col(j));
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
    t = std::move(candidate);
    current = std::move(trial);
  }
  solution.loadings = std::move(current.rotated);
  solution.transformation = std::move(t);
  solution.value = current.evaluation.value;
  return solution;
}

}  // namespace tarvona
