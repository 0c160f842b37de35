// The association stage: one streaming pass over the raw data for means, standard deviations and the correlation matrix.
#pragma once

namespace tarvona {

/// Stage entry: means, standard deviations and correlations (and, for type I, the image covariance).
void build_association_matrices();
/// One streaming pass over the raw data file: writes .cor, .mns and .sig.
void compute_correlations();

}  // namespace tarvona
