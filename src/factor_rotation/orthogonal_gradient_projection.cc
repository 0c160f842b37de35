#include "factor_rotation/orthogonal_gradient_projection.h"

#include <cmath>

namespace tarvona {

namespace {

// The closest orthogonal matrix to x (its polar factor U V').
Eigen::MatrixXd polar_factor(const Eigen::MatrixXd& x) {
  const Eigen::JacobiSVD<Eigen::MatrixXd> svd(x, Eigen::ComputeFullU | Eigen::ComputeFullV);
  return svd.matrixU().lazyProduct(svd.matrixV().transpose());
}

}  // namespace

gradient_projection_solution orthogonal_gradient_projection(const Eigen::MatrixXd& loadings,
                                                            const Eigen::MatrixXd& start,
                                                            const rotation_criterion& criterion,
                                                            int max_iterations) {
  // Products are coefficient by coefficient (lazyProduct): Eigen's blocked
  // products split sums by the cache sizes of the machine, and the rotation
  // must give the same bits everywhere.
  Eigen::MatrixXd t = start;
  Eigen::MatrixXd rotated = loadings.lazyProduct(t);
  criterion_evaluation current = criterion(rotated);
  Eigen::MatrixXd gradient = loadings.transpose().lazyProduct(current.gradient);
  double step = 1.0;
  gradient_projection_solution solution;
  for (int iteration = 0;; ++iteration) {
    const Eigen::MatrixXd m = t.transpose().lazyProduct(gradient);
    const Eigen::MatrixXd symmetric = (m + m.transpose()) / 2.0;
    const Eigen::MatrixXd projected = gradient - t.lazyProduct(symmetric);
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
    Eigen::MatrixXd candidate_rotated;
    criterion_evaluation trial;
    for (int halving = 0; halving <= 10; ++halving) {
      candidate = polar_factor(t - step * projected);
      candidate_rotated = loadings.lazyProduct(candidate);
      trial = criterion(candidate_rotated);
      if (trial.value < current.value - 0.5 * norm * norm * step) break;
      step /= 2.0;
    }
    t = std::move(candidate);
    rotated = std::move(candidate_rotated);
    current = std::move(trial);
    gradient = loadings.transpose().lazyProduct(current.gradient);
  }
  solution.loadings = std::move(rotated);
  solution.transformation = std::move(t);
  solution.value = current.value;
  return solution;
}

}  // namespace tarvona
