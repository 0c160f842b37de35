// Maximum likelihood factoring, as R's factanal does it: the discrepancy
// F = ln|Sigma| - ln|R| + tr(R Sigma^-1) - p concentrated over the
// uniquenesses (Joreskog 1967). For given uniquenesses Psi the best
// loadings come from the eigen-decomposition of Psi^-1/2 R Psi^-1/2, and F
// is the sum of theta - ln theta - 1 over its discarded eigenvalues theta.
// Started from (1 - K/(2p)) / (R^-1)_jj.
#pragma once

#include <Eigen/Dense>

#include "factor_model/factor_fit.h"

namespace tarvona {

/// The unaligned maximum likelihood fit.
factor_fit fit_maximum_likelihood(const Eigen::MatrixXd& r, int factors);

}  // namespace tarvona
