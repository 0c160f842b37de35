// The output of an unrotated solution, shared by both extraction stages: the
// pattern (.uev, sorted .uvs), the retained eigenvalues (.uel) and their
// percentages (.uet), the scree plot (.plt), the eigenvalue table (.cev), and
// the two closing console lines.
#pragma once

#include "extraction/factor_solution.h"

namespace tarvona {

/// `value` as a percentage of `total` (value / total * 100); 0 when the total is zero.
double percent_of(double value, double total);

/// Writes the solution's files for the max_factors retained factors and prints
/// "Factor extraction complete." and the trace note. The note shows
/// `reference_total` in the console's current precision and the cumulative
/// percentage after setting the precision to `percent_precision`, which stays.
void write_unrotated_solution(const factor_solution& solution, double reference_total, int percent_precision);

}  // namespace tarvona
