// Scoring weights, the n x m matrices that map the standardised variables to
// the factors, for the unrotated (.uwt) and the rotated (.rwt) solution, and
// the scoring stage that applies them to the raw data.
#pragma once

namespace tarvona {

/// Stage entry: the weights of the analysis type, then the unrotated and,
/// after a rotation, the rotated factor scores.
void score_factors();

/// Principal components: A L^-1, and A L^-2 A' B for the rotated solution.
void weights_p();
/// Image factoring: M A L^-1, and M A L^-2 A' B.
void weights_i();
/// Iterated principal factors, regression weights: (A' R^-1)', and (B' R^-1)'.
void weights_f();

}  // namespace tarvona
