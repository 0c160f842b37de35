// Auto classification of the observations of a Q-type run.
#pragma once

namespace tarvona {

/// Stage entry of Q-type runs with -A: writes the membership file.
void classify_observations();

}  // namespace tarvona
