#include "scoring/scoring_weights.h"

namespace tarvona {

void score_factors() {}

}  // namespace tarvona
