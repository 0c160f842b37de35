#include "factor_rotation/orthogonal_gradient_projection.h"

#include <algorithm>
#include <cmath>

#include "factor_rotation/ordered_products.h"

namespace tarvona {

namespace {

// The polar factors of T - alpha Gp for any step alpha. With T orthogonal
// and Gp = G - T sym(T'G), T'Gp is antisymmetric, so
// (T - alpha Gp)'(T - alpha Gp) = I + alpha^2 Gp'Gp, and the closest
// orthogonal matrix is (T - alpha Gp) V diag(1 / sqrt(1 + alpha^2 lambda)) V'
// with V, lambda the eigenvectors and eigenvalues of Gp'Gp: one small
// eigen-decomposition per iteration serves every halving of the step, where
// an SVD per trial would cost more than the criterion. The identity holds
// only as far as T is orthogonal, and a departure would grow with the step,
// so one Newton-Schulz step, Q (3I - Q'Q) / 2, takes every candidate back
// to the orthogonal matrices to rounding.
class step_projection {
 public:
  explicit step_projection(const Eigen::MatrixXd& projected)
      : solver_(projected.transpose().lazyProduct(projected)) {}

  Eigen::MatrixXd operator()(const Eigen::MatrixXd& t, const Eigen::MatrixXd& projected, double step) const {
    const Eigen::MatrixXd& vectors = solver_.eigenvectors();
    Eigen::VectorXd scale(vectors.cols());
    for (Eigen::Index j = 0; j < scale.size(); ++j) {
      const double value = std::max(solver_.eigenvalues()(j), 0.0);
      scale(j) = 1.0 / std::sqrt(1.0 + step * step * value);
    }
    const Eigen::MatrixXd root = (vectors * scale.asDiagonal()).lazyProduct(vectors.transpose());
    const Eigen::MatrixXd candidate = (t - step * projected).lazyProduct(root);
    const Eigen::Index k = candidate.cols();
    const Eigen::MatrixXd correction =
        (3.0 * Eigen::MatrixXd::Identity(k, k) - candidate.transpose().lazyProduct(candidate)) / 2.0;
    return candidate.lazyProduct(correction);
  }

 private:
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver_;
};

}  // namespace

gradient_projection_solution orthogonal_gradient_projection(const Eigen::MatrixXd& loadings,
                                                            const Eigen::MatrixXd& start,
                                                            const rotation_criterion& criterion,
                                                            int max_iterations) {
  Eigen::MatrixXd t = start;
  Eigen::MatrixXd rotated = ordered_product(loadings, t);
  criterion_evaluation current = criterion(rotated);
  Eigen::MatrixXd gradient = ordered_transposed_product(loadings, current.gradient);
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
    const step_projection project(projected);
    step *= 2.0;
    Eigen::MatrixXd candidate;
    Eigen::MatrixXd candidate_rotated;
    criterion_evaluation trial;
    for (int halving = 0; halving <= 10; ++halving) {
      candidate = project(t, projected, step);
      candidate_rotated = ordered_product(loadings, candidate);
      trial = criterion(candidate_rotated);
      if (trial.value < current.value - 0.5 * norm * norm * step) break;
      step /= 2.0;
    }
    // A step into a region where the criterion is not a number (a singular
    // transformation) is never taken: the rotation stops unconverged.
    if (!std::isfinite(trial.value)) break;
    t = std::move(candidate);
    rotated = std::move(candidate_rotated);
    current = std::move(trial);
    gradient = ordered_transposed_product(loadings, current.gradient);
  }
  solution.loadings = std::move(rotated);
  solution.transformation = std::move(t);
  solution.value = current.value;
  return solution;
}

}  // namespace tarvona
