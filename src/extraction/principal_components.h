// Principal components (analysis type P, the correlation matrix) and image
// factoring (type I, the image covariance matrix): one complete decomposition,
// the retention rule, and the files of the unrotated solution.
#pragma once

namespace tarvona {

/// Stage entry for analysis types P and I.
void extract_components();

}  // namespace tarvona
