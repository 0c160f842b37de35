// Minimum residual (unweighted least squares) factoring: the uniquenesses
// that minimise the squared residuals of R - Psi against its K leading
// factors, started from 1 - SMC. The criterion minimised is the sum of the
// squared discarded eigenvalues of R - Psi, the whole squared residual with
// its diagonal; its gradient is exact (-2 times the residual diagonal), and
// inside the bounds its minimum leaves a zero diagonal, so that it equals
// the minimum of the off-diagonal residuals alone.
#pragma once

#include <Eigen/Dense>

#include "factor_model/factor_fit.h"

namespace tarvona {

/// The unaligned minres fit (loadings as the eigenvectors give them).
factor_fit fit_minimum_residual(const Eigen::MatrixXd& r, int factors);

}  // namespace tarvona
