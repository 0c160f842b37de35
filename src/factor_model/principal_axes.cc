/*
 * Iterated principal axes: from the SMCs on R's diagonal, each pass factors the reduced matrix and
 * writes the squared loading row sums back as communalities. It stops at the tolerance, or at the
 * iteration cap with converged left false.
 */
#include "factor_model/principal_axes.h"

#include "factor_model/reduced_loadings.h"

namespace tarvona {

factor_fit fit_principal_axes(const Eigen::MatrixXd& r, int factors) {
  factor_fit fit;
  fit.method = fit_method::pa;
  fit.converged = false;
  Eigen::VectorXd communalities = squared_multiple_correlations(r);
  Eigen::MatrixXd reduced = r;
  while (fit.iterations < principal_axes_iterations) {
    reduced.diagonal() = communalities;
    fit.loadings = leading_loadings(leading_eigen(reduced, factors), factors);
    ++fit.iterations;
    const Eigen::VectorXd next = fit.loadings.rowwise().squaredNorm();
    const double change = (next - communalities).cwiseAbs().maxCoeff();
    communalities = next;
    if (change < principal_axes_tolerance) {
      fit.converged = true;
      break;
    }
  }
  return fit;
}

}  // namespace tarvona
