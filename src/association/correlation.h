// The association stage: one streaming pass over the raw data file for the
// means, standard deviations and correlation matrix of the variables, and for
// image factoring the image covariance matrix.
#pragma once

namespace tarvona {

/// Stage entry: writes .cor, .mns and .sig, and for analysis type I also .cov and .mod.
void build_association_matrices();
/// One streaming pass over the raw data file: writes .cor, .mns and .sig and prints the note line.
void compute_correlations();

}  // namespace tarvona
