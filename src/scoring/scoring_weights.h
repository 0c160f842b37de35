// Scoring weights for each analysis type.
#pragma once

namespace tarvona {

/// Stage entry: scoring weights, then the factor scores.
void score_factors();

}  // namespace tarvona
