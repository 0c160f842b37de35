// Auto classification of the observations of a Q-type run: each observation
// joins at most one factor, the first on which it loads clearly, with a sign.
// The result is the membership file, one class column for the unrotated and,
// after a rotation, one for the rotated solution.
#pragma once

namespace tarvona {

/// Stage entry of runs with -A: writes the membership file.
void classify_observations();

}  // namespace tarvona
