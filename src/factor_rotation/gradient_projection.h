// What both gradient projection engines return, and their stopping rule.
#pragma once

#include <Eigen/Dense>

namespace tarvona {

/// The engines stop when the Frobenius norm of the projected gradient falls
/// below this (as GPArotation does by default).
inline constexpr double projected_gradient_tolerance = 1e-5;

/// A minimum (or the point where the iterations ran out) of one start.
struct gradient_projection_solution {
  Eigen::MatrixXd loadings;        ///< the rotated loadings (the pattern)
  Eigen::MatrixXd transformation;  ///< T as rotation_result defines it
  double value = 0.0;              ///< the criterion at `loadings`
  double gradient_norm = 0.0;      ///< of the projected gradient at `loadings`
  int iterations = 0;              ///< steps taken
  bool converged = false;
};

}  // namespace tarvona
