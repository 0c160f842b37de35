/*
 * Fits loadings by minimising the weighted sum of squared off-diagonal residuals with damped
 * Gauss-Newton steps, starting from the minres loadings. Each pass builds the normal matrix and
 * gradient, and stops when the gradient is near zero. Otherwise it raises the damping until a step
 * lowers the criterion, or gives up when none does.
 */
#include "factor_model/weighted_least_squares.h"

#include <cmath>

#include "factor_model/minimum_residual.h"

namespace tarvona {

// Only the upper triangle of `weights` is read, and diagonal residuals are not counted; for p = 3
// there are three terms.
double weighted_least_squares_value(const Eigen::MatrixXd& r, const Eigen::MatrixXd& weights,
                                    const Eigen::MatrixXd& loadings) {
  const Eigen::Index p = r.rows();
  double value = 0.0;
  for (Eigen::Index i = 0; i < p; ++i) {
    for (Eigen::Index j = i + 1; j < p; ++j) {
      const double residual = r(i, j) - loadings.row(i).dot(loadings.row(j));
      value += weights(i, j) * residual * residual;
    }
  }
  return value;
}

factor_fit fit_weighted_least_squares(const Eigen::MatrixXd& r, const Eigen::MatrixXd& weights, int factors) {
  const Eigen::Index p = r.rows();
  const Eigen::Index k = factors;
  const Eigen::Index size = p * k;
  factor_fit fit = fit_minimum_residual(r, factors);
  // The minres Heywood list is dropped; this fit reports none.
  fit.heywood.clear();
  Eigen::MatrixXd loadings = fit.loadings;
  double value = weighted_least_squares_value(r, weights, loadings);
  // Parameter (i, f) is entry i * K + f.
  Eigen::MatrixXd normal(size, size);
  Eigen::VectorXd gradient(size);
  double damping = -1.0;
  int iterations = 0;
  bool converged = false;
  while (iterations < 1000) {
    ++iterations;
    // J' W J and J' W e of the residuals e_ij = r_ij - l_i . l_j, whose
    // derivatives are -l_j in l_i and -l_i in l_j.
    normal.setZero();
    gradient.setZero();
    for (Eigen::Index i = 0; i < p; ++i) {
      for (Eigen::Index j = i + 1; j < p; ++j) {
        const double w = weights(i, j);
        const double residual = r(i, j) - loadings.row(i).dot(loadings.row(j));
        for (Eigen::Index f = 0; f < k; ++f) {
          // This accumulates -J'We, the direction that lowers the criterion, so the solved step is
          // added to the loadings.
          gradient(i * k + f) += w * residual * loadings(j, f);
          gradient(j * k + f) += w * residual * loadings(i, f);
          for (Eigen::Index g = 0; g < k; ++g) {
            normal(i * k + f, i * k + g) += w * loadings(j, f) * loadings(j, g);
            normal(j * k + f, j * k + g) += w * loadings(i, f) * loadings(i, g);
            normal(i * k + f, j * k + g) += w * loadings(j, f) * loadings(i, g);
            // The mirror of the entry above, keeping the matrix symmetric for the Cholesky solve.
            normal(j * k + g, i * k + f) += w * loadings(j, f) * loadings(i, g);
          }
        }
      }
    }
    if (gradient.lpNorm<Eigen::Infinity>() < 1e-13) {
      converged = true;
      break;
    }
    // The first damping is 1e-6 times the largest diagonal entry; later passes reuse the value the
    // last step left.
    if (damping < 0.0) damping = 1e-6 * normal.diagonal().maxCoeff();
    bool improved = false;
    // Each failed step multiplies the damping by 8; from 1e-6, twenty failures reach about 1.15e12
    // and end the loop.
    while (damping < 1e12) {
      Eigen::MatrixXd damped = normal;
      damped.diagonal().array() += damping;
      const Eigen::VectorXd step = damped.llt().solve(gradient);
      Eigen::MatrixXd trial = loadings;
      for (Eigen::Index i = 0; i < p; ++i) {
        for (Eigen::Index f = 0; f < k; ++f) trial(i, f) += step(i * k + f);
      }
      const double trial_value = weighted_least_squares_value(r, weights, trial);
      if (trial_value < value) {
        // A decrease of the criterion below its rounding: the minimum.
        converged = value - trial_value <= 1e-15 * value;
        loadings = trial;
        value = trial_value;
        // A success divides the damping by 4, floored so that it stays positive.
        damping = std::fmax(damping / 4.0, 1e-300);
        improved = true;
        break;
      }
      damping *= 8.0;
    }
    if (!improved) {
      // No step lowers the criterion: it is at its minimum to the last bit.
      converged = gradient.lpNorm<Eigen::Infinity>() < 1e-8;
      break;
    }
    if (converged) break;
  }
  fit.loadings = loadings;
  fit.iterations = iterations;
  fit.converged = converged;
  return fit;
}

}  // namespace tarvona
