/*
 * Sandwich standard errors of an obliquely rotated pattern and its factor correlations. The
 * pattern (row by row) and phi's upper triangle are packed into one vector theta. Delta, the
 * derivative of each off-diagonal fitted correlation, gives the information Delta' W Delta and the
 * meat Delta' W Gamma W Delta. The rotation's stationarity constraints are differentiated
 * numerically through unpack and constraints. The parameters' block P of the inverted bordered
 * matrix gives P meat P / (N - 1), whose diagonal's square roots are the errors.
 */
#include "factor_model/rotated_standard_errors.h"

#include <cmath>
#include <vector>

namespace tarvona {

namespace {

// The loadings and factor correlations rebuilt from a parameter vector.
struct parameters {
  Eigen::MatrixXd loadings;
  Eigen::MatrixXd phi;
};

// Parameter order: the loadings row by row, then phi's (f, g), f < g.
parameters unpack(const Eigen::VectorXd& theta, Eigen::Index p, Eigen::Index k) {
  // Phi starts as the identity, so its diagonal stays 1 and only the off-diagonal pairs come from
  // theta.
  parameters out{Eigen::MatrixXd(p, k), Eigen::MatrixXd::Identity(k, k)};
  for (Eigen::Index i = 0; i < p; ++i) {
    for (Eigen::Index f = 0; f < k; ++f) out.loadings(i, f) = theta(i * k + f);
  }
  // For example p = 3, K = 2: loadings are entries 0 to 5 and phi(0,1) is entry 6.
  for (Eigen::Index f = 0, place = p * k; f < k; ++f) {
    for (Eigen::Index g = f + 1; g < k; ++g, ++place) out.phi(f, g) = out.phi(g, f) = theta(place);
  }
  return out;
}

// The rotation's stationarity conditions: the off-diagonal entries of
// L' dQ/dL Phi^-1.
Eigen::VectorXd constraints(const parameters& at, const rotation_criterion& criterion) {
  const Eigen::Index k = at.phi.rows();
  const Eigen::MatrixXd gradient = criterion(at.loadings).gradient;
  // Phi is inverted at each call, so every perturbed phi must stay invertible.
  const Eigen::MatrixXd product = at.loadings.transpose() * gradient * at.phi.inverse();
  // K(K - 1) entries, both (f, g) and (g, f), since the product is not symmetric; for one factor
  // the vector is empty.
  Eigen::VectorXd out(k * (k - 1));
  for (Eigen::Index f = 0, place = 0; f < k; ++f) {
    for (Eigen::Index g = 0; g < k; ++g) {
      if (f != g) out(place++) = product(f, g);
    }
  }
  return out;
}

}  // namespace

rotated_standard_errors least_squares_standard_errors(const Eigen::MatrixXd& pattern, const Eigen::MatrixXd& phi,
                                                      const rotation_criterion& criterion,
                                                      const Eigen::VectorXd& weights, const Eigen::MatrixXd& gamma,
                                                      long long observations) {
  const Eigen::Index p = pattern.rows();
  const Eigen::Index k = pattern.cols();
  // One row of Delta per correlation, in the same pair order as gamma; for example p = 5 gives 10.
  const Eigen::Index pairs = p * (p - 1) / 2;
  // For example p = 5, K = 2 give 10 loadings and 1 correlation, 11 parameters.
  const Eigen::Index size = p * k + k * (k - 1) / 2;
  Eigen::VectorXd theta(size);
  for (Eigen::Index i = 0; i < p; ++i) {
    for (Eigen::Index f = 0; f < k; ++f) theta(i * k + f) = pattern(i, f);
  }
  for (Eigen::Index f = 0, place = p * k; f < k; ++f) {
    for (Eigen::Index g = f + 1; g < k; ++g, ++place) theta(place) = phi(f, g);
  }

  // d sigma_ij: in l_if, (Phi l_j)_f; in l_jf, (Phi l_i)_f; in phi_fg,
  // l_if l_jg + l_ig l_jf.
  const Eigen::MatrixXd spread = pattern * phi;
  // Each row is the derivative of the fitted correlation l_i' Phi l_j.
  Eigen::MatrixXd delta = Eigen::MatrixXd::Zero(pairs, size);
  for (Eigen::Index i = 0, pair = 0; i < p; ++i) {
    for (Eigen::Index j = i + 1; j < p; ++j, ++pair) {
      for (Eigen::Index f = 0; f < k; ++f) {
        delta(pair, i * k + f) = spread(j, f);
        delta(pair, j * k + f) = spread(i, f);
      }
      for (Eigen::Index f = 0, place = p * k; f < k; ++f) {
        for (Eigen::Index g = f + 1; g < k; ++g, ++place)
          delta(pair, place) = pattern(i, f) * pattern(j, g) + pattern(i, g) * pattern(j, f);
      }
    }
  }
  // W is diagonal, one weight per pair, so scaling the rows of Delta applies it.
  const Eigen::MatrixXd weighted_delta = weights.asDiagonal() * delta;
  const Eigen::MatrixXd information = delta.transpose() * weighted_delta;
  const Eigen::MatrixXd meat = weighted_delta.transpose() * gamma * weighted_delta;

  // The constraints' Jacobian by central differences.
  const Eigen::Index count = k * (k - 1);
  Eigen::MatrixXd jacobian(count, size);
  // With one factor there are no constraints: the Jacobian is empty and the bordered matrix is the
  // information alone.
  if (count > 0) {
    for (Eigen::Index s = 0; s < size; ++s) {
      // A step relative to the parameter's size, never below 1e-6.
      const double step = 1e-6 * std::fmax(1.0, std::fabs(theta(s)));
      Eigen::VectorXd up = theta, down = theta;
      up(s) += step;
      down(s) -= step;
      jacobian.col(s) = (constraints(unpack(up, p, k), criterion) - constraints(unpack(down, p, k), criterion)) /
                        (2.0 * step);
    }
  }
  Eigen::MatrixXd bordered = Eigen::MatrixXd::Zero(size + count, size + count);
  bordered.topLeftCorner(size, size) = information;
  bordered.topRightCorner(size, count) = jacobian.transpose();
  bordered.bottomLeftCorner(count, size) = jacobian;
  // The top-left block of the bordered inverse restricts the information's inverse to changes that
  // keep the rotation stationary.
  const Eigen::MatrixXd projected = bordered.fullPivLu().inverse().topLeftCorner(size, size);
  // N - 1, as lavaan's test (least_squares_fit.h) and its errors count.
  const Eigen::MatrixXd covariance = projected * meat * projected / static_cast<double>(observations - 1);

  // Phi's errors start at zero so its diagonal, fixed at 1, reports 0.
  rotated_standard_errors errors{Eigen::MatrixXd(p, k), Eigen::MatrixXd::Zero(k, k)};
  for (Eigen::Index i = 0; i < p; ++i) {
    for (Eigen::Index f = 0; f < k; ++f) errors.loadings(i, f) = std::sqrt(covariance(i * k + f, i * k + f));
  }
  for (Eigen::Index f = 0, place = p * k; f < k; ++f) {
    for (Eigen::Index g = f + 1; g < k; ++g, ++place)
      errors.phi(f, g) = errors.phi(g, f) = std::sqrt(covariance(place, place));
  }
  return errors;
}

}  // namespace tarvona
