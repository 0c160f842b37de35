// Promax (Hendrickson and White 1964), as psych's fa computes it: with
// Kaiser normalisation the loadings' rows are scaled to unit length, rotated
// by varimax, and the target |L|^(kappa-1) L is built from those normalised
// loadings; the least-squares fit of the target gives the transformation,
// whose columns are scaled so that phi has a unit diagonal; the rows are
// scaled back at the end. (R's stats::promax builds its target from the
// loadings scaled back, and so differs slightly.)
#pragma once

#include <Eigen/Dense>

#include "factor_rotation/rotation_result.h"

namespace tarvona {

/// Promax with power `kappa` (>= 1). An integer power is taken by
/// multiplication, any other by std::pow. The varimax step runs at most
/// `max_iterations` steps; its criterion, iterations and convergence are the
/// result's. Factors are not yet aligned.
rotation_result promax_rotation(const Eigen::MatrixXd& loadings, double kappa, bool normalize, int max_iterations);

}  // namespace tarvona
