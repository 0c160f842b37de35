// The gradient projection criterion a rotation's name and parameters choose.
#pragma once

#include "factor_rotation/rotation.h"
#include "factor_rotation/rotation_criterion.h"

namespace tarvona {

/// The criterion of options.criterion (a gradient projection rotation: not
/// "none" or "promax") with its parameters bound: gamma for oblimin,
/// epsilon for geominT and geominQ, kappa = K/(2p) for equamax.
rotation_criterion criterion_by_name(const rotation_options& options);

}  // namespace tarvona
