// Factor scores: a streaming pass over the raw data that standardises each
// observation with the means (.mns) and standard deviations (.sig) and
// multiplies it by a weights matrix. Memory holds the weights, the two rows
// and one observation, whatever the length of the raw data file.
#pragma once

namespace tarvona {

/// letter 'u' scores with .uwt into .usc, 'r' with .rwt into .rsc.
void factor_scores(char letter);

}  // namespace tarvona
