// Varimax rotation with Kaiser normalisation: turns the unrotated pattern
// (.uev) orthogonally and writes the rotated pattern (.rev), its sorted form
// (.rvs), the percentages of variance (.rpt) and the percentage
// communalities (.rcm).
#pragma once

namespace tarvona {

/// Stage entry: varimax, then "Rotation complete.".
void rotate_varimax();

/// Reads .uev, rotates it and writes .rev, .rvs, .rpt and .rcm. Prints
/// nothing unless the sweep cap stops the iteration.
void varimax();
/// varimax with another sweep cap than the default 100000 (for tests).
void varimax_with_limit(long sweep_limit);

}  // namespace tarvona
