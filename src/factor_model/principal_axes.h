// Iterated principal axes: R with communality estimates on its diagonal is
// factored, the communalities of its K leading factors go back on the
// diagonal, and so on from the squared multiple correlations until no
// communality changes by more than 1e-6.
#pragma once

#include <Eigen/Dense>

#include "factor_model/factor_fit.h"

namespace tarvona {

inline constexpr double principal_axes_tolerance = 1e-6;
inline constexpr int principal_axes_iterations = 1000;

/// The unaligned principal axes fit.
factor_fit fit_principal_axes(const Eigen::MatrixXd& r, int factors);

}  // namespace tarvona
