/*
 * Turns a fitted pattern, factor correlations and uniquenesses into score weights by one of three
 * estimators, and measures how well regression scores stand for their factors. It also maps each
 * estimator to and from its command-line name.
 */
#include "factor_model/score_weights.h"

#include <cmath>
#include <stdexcept>

namespace tarvona {

namespace {

// A^(power) of a symmetric positive semi-definite matrix through its
// eigen-decomposition (eigenvalues floored at 0).
Eigen::MatrixXd symmetric_power(const Eigen::MatrixXd& a, double power) {
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(a);
  Eigen::VectorXd values = solver.eigenvalues();
  for (Eigen::Index i = 0; i < values.size(); ++i) {
    // An eigenvalue at or below 0, or NaN, throws rather than floors, since a negative power or
    // root of it is undefined.
    if (!(values(i) > 0.0)) throw std::invalid_argument("a matrix of the scores is not positive definite");
    values(i) = std::pow(values(i), power);
  }
  return solver.eigenvectors() * values.asDiagonal() * solver.eigenvectors().transpose();
}

}  // namespace

std::string_view score_method_name(score_method method) {
  switch (method) {
    case score_method::regression:
      return "regression";
    case score_method::bartlett:
      return "bartlett";
    case score_method::tenberge:
      return "tenberge";
  }
  // An enum value outside the three falls through to "regression".
  return "regression";
}

bool parse_score_method(std::string_view name, score_method& method) {
  // Names match exactly, case included; an unknown name leaves `method` untouched.
  for (score_method candidate : {score_method::regression, score_method::bartlett, score_method::tenberge}) {
    if (name == score_method_name(candidate)) {
      method = candidate;
      return true;
    }
  }
  return false;
}

Eigen::MatrixXd score_weights(const Eigen::MatrixXd& r, const Eigen::MatrixXd& pattern,
                              const Eigen::MatrixXd& phi, const Eigen::VectorXd& uniquenesses,
                              score_method method) {
  switch (method) {
    case score_method::regression:
      // R^-1 (pattern Phi), that is R^-1 times the structure, solved by Cholesky rather than by
      // forming the inverse.
      return r.llt().solve(pattern * phi);
    case score_method::bartlett: {
      if (!(uniquenesses.minCoeff() > 0.0))
        throw std::invalid_argument(
            "Bartlett scores need every uniqueness above 0 (a Heywood case has none)");
      // Psi^-1 L, each row i of the pattern divided by psi_i.
      const Eigen::MatrixXd scaled = uniquenesses.cwiseInverse().asDiagonal() * pattern;
      return scaled * (pattern.transpose() * scaled).inverse();
    }
    case score_method::tenberge: {
      const Eigen::MatrixXd phi_root = symmetric_power(phi, 0.5);
      const Eigen::MatrixXd l = pattern * phi_root;
      const Eigen::MatrixXd r_inverse_root = symmetric_power(r, -0.5);
      const Eigen::MatrixXd middle = symmetric_power(l.transpose() * r.llt().solve(l), -0.5);
      // R^-1/2 R^-1/2 L M Phi^1/2 = R^-1 L M Phi^1/2, with L the pattern times Phi^1/2 and M = (L'
      // R^-1 L)^-1/2.
      return r_inverse_root * (r_inverse_root * l * middle) * phi_root;
    }
  }
  return {};
}

score_adequacy regression_score_adequacy(const Eigen::MatrixXd& r, const Eigen::MatrixXd& structure) {
  score_adequacy adequacy;
  adequacy.r_squared = (structure.transpose() * r.llt().solve(structure)).diagonal();
  // A negative R^2 from rounding gives a correlation of 0 rather than NaN.
  adequacy.correlation = adequacy.r_squared.cwiseMax(0.0).cwiseSqrt();
  // For example R^2 = 0.81 gives a correlation of 0.9 and a minimum of 0.62.
  adequacy.minimum_correlation = 2.0 * adequacy.r_squared.array() - 1.0;
  return adequacy;
}

}  // namespace tarvona
