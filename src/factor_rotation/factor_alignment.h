// The factors of a rotated solution in the order and with the signs the
// companions print them in: signs and order are free in a rotation, and
// fixing them makes solutions comparable.
#pragma once

#include "factor_rotation/rotation_result.h"

namespace tarvona {

/// Signs every factor so that its pattern column sums to a positive number
/// (a column summing to exactly 0 keeps its sign), then orders the factors by
/// decreasing diag(phi * pattern' * pattern), ties in their present order,
/// keeping phi, structure and the transformation consistent.
void align_factors(rotation_result& solution);

}  // namespace tarvona
