/*
 * Rotates by promax in two stages. First the loadings, Kaiser-normalised when asked, are rotated
 * by varimax through the orthogonal gradient projection engine, starting from the identity. Each
 * varimax loading is then raised to a signed power to form a target, and the least-squares fit of
 * that target on the varimax loadings gives an oblique transformation. The fit's columns are
 * rescaled so that the factor correlations have a unit diagonal, and the row lengths are
 * multiplied back in at the end. The varimax run's value, iterations and convergence become the
 * result's.
 */
#include "factor_rotation/promax_rotation.h"

#include <cmath>

#include "factor_rotation/kaiser_normalization.h"
#include "factor_rotation/ordered_products.h"
#include "factor_rotation/orthogonal_gradient_projection.h"
#include "factor_rotation/varimax_criterion.h"

namespace tarvona {

namespace {

// |x|^(kappa - 1) x.
double target_value(double x, double kappa) {
  // For kappa = 4 the power is 3, so x = -0.5 gives 0.125 * -0.5 = -0.0625: multiplying by x, not
  // |x|, keeps the sign.
  const double power = kappa - 1.0;
  const double magnitude = std::fabs(x);
  double raised = 1.0;
  // Whole powers up to 64 are taken by repeated multiplication, so integer kappas give the same
  // bits everywhere; other powers use std::pow.
  if (power == std::floor(power) && power <= 64.0) {
    for (int i = 0; i < static_cast<int>(power); ++i) raised *= magnitude;
  } else {
    raised = std::pow(magnitude, power);
  }
  return raised * x;
}

}  // namespace

rotation_result promax_rotation(const Eigen::MatrixXd& loadings, double kappa, bool normalize, int max_iterations) {
  const Eigen::Index k = loadings.cols();
  // Without normalisation every length is 1, so dividing the rows now and multiplying them back
  // later leaves the loadings as they were.
  const Eigen::VectorXd lengths = normalize ? row_lengths(loadings) : Eigen::VectorXd::Ones(loadings.rows());
  const Eigen::MatrixXd scaled = divide_rows(loadings, lengths);
  const gradient_projection_solution varimax = orthogonal_gradient_projection(
      scaled, Eigen::MatrixXd::Identity(k, k), [](const Eigen::MatrixXd& l) { return varimax_criterion(l); },
      max_iterations);

  const Eigen::MatrixXd& rotated = varimax.loadings;
  Eigen::MatrixXd target(rotated.rows(), k);
  for (Eigen::Index j = 0; j < k; ++j) {
    for (Eigen::Index i = 0; i < rotated.rows(); ++i) target(i, j) = target_value(rotated(i, j), kappa);
  }
  // Least squares of the target on the varimax loadings, by the normal
  // equations: (L'L) U = L' target. L'L is K x K and well conditioned
  // whenever the loadings have full column rank.
  const Eigen::MatrixXd cross = ordered_transposed_product(rotated, rotated);
  const Eigen::LLT<Eigen::MatrixXd> cholesky(cross);
  Eigen::MatrixXd fit = cholesky.solve(ordered_transposed_product(rotated, target));
  const Eigen::MatrixXd fit_inverse_cross = (fit.transpose().lazyProduct(fit)).partialPivLu().inverse();
  // With whole = Tv U and Tv orthogonal, phi = inverse(U'U). Scaling column j of U by d_j =
  // sqrt(inverse(U'U)_jj) turns phi's diagonal into inverse(U'U)_jj / d_j^2 = 1.
  for (Eigen::Index j = 0; j < k; ++j) fit.col(j) *= std::sqrt(fit_inverse_cross(j, j));

  // pattern = A Tv U, so T = inverse(Tv U)' and phi = T'T.
  const Eigen::MatrixXd whole = varimax.transformation.lazyProduct(fit);
  rotation_result result;
  result.orthogonal = false;
  // The pattern is the varimax loadings times the scaled fit, with each row multiplied back by its
  // length.
  result.pattern = multiply_rows(ordered_product(rotated, fit), lengths);
  result.transformation = whole.partialPivLu().inverse().transpose();
  result.phi = result.transformation.transpose().lazyProduct(result.transformation);
  result.structure = ordered_product(result.pattern, result.phi);
  result.criterion_value = varimax.value;
  result.iterations = varimax.iterations;
  result.converged = varimax.converged;
  return result;
}

}  // namespace tarvona
