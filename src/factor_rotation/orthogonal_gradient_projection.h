// The orthogonal gradient projection algorithm (Jennrich 2001): a step
// down the gradient of the criterion with respect to T, projected back onto
// the orthogonal matrices by its polar factor, halving the step
// until the criterion falls by at least half the step's first-order promise.
#pragma once

#include "factor_rotation/gradient_projection.h"
#include "factor_rotation/rotation_criterion.h"

namespace tarvona {

/// Minimises criterion(A T) over orthogonal T, from `start` (orthogonal).
/// At most `max_iterations` steps; converged when the projected gradient's
/// norm is below projected_gradient_tolerance.
gradient_projection_solution orthogonal_gradient_projection(const Eigen::MatrixXd& loadings,
                                                            const Eigen::MatrixXd& start,
                                                            const rotation_criterion& criterion,
                                                            int max_iterations);

}  // namespace tarvona
