// The oblique gradient projection algorithm (Jennrich 2002): T has columns
// of unit length and the loadings are A inverse(T)'; a step down the
// gradient with respect to T, projected onto the tangent space of the unit
// columns, is brought back by normalising the columns, halving the step
// until the criterion falls by at least half the step's first-order promise.
#pragma once

#include "factor_rotation/gradient_projection.h"
#include "factor_rotation/rotation_criterion.h"

namespace tarvona {

/// Minimises criterion(A inverse(T)') over T with unit columns, from `start`.
/// At most `max_iterations` steps; converged when the projected gradient's
/// norm is below projected_gradient_tolerance.
gradient_projection_solution oblique_gradient_projection(const Eigen::MatrixXd& loadings,
                                                         const Eigen::MatrixXd& start,
                                                         const rotation_criterion& criterion,
                                                         int max_iterations);

}  // namespace tarvona
