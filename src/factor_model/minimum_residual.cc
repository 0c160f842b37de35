/*
 * Fits minres factoring: the criterion subtracts the trial uniquenesses from R's diagonal and
 * takes its K leading eigenpairs. It sums the squares of the eigenvalues that carry no loading.
 * The search starts at 1 - SMC, and the best uniquenesses give the loadings and the Heywood list.
 */
#include "factor_model/minimum_residual.h"

#include "factor_model/reduced_loadings.h"
#include "factor_model/uniqueness_search.h"

namespace tarvona {

factor_fit fit_minimum_residual(const Eigen::MatrixXd& r, int factors) {
  const Eigen::Index p = r.rows();
  const uniqueness_criterion criterion = [&](const Eigen::VectorXd& uniquenesses, Eigen::VectorXd& gradient) {
    Eigen::MatrixXd reduced = r;
    reduced.diagonal() -= uniquenesses;
    const descending_eigen eigen = leading_eigen(reduced, factors);
    double value = 0.0;
    for (Eigen::Index k = 0; k < p; ++k) {
      // A negative leading eigenvalue has no loading either.
      if (k >= factors || eigen.values(k) < 0.0) value += eigen.values(k) * eigen.values(k);
    }
    const Eigen::MatrixXd loadings = leading_loadings(eigen, factors);
    gradient.resize(p);
    // Minus twice the residual diagonal: the reduced diagonal entry less the fitted communality.
    for (Eigen::Index i = 0; i < p; ++i) gradient(i) = -2.0 * (reduced(i, i) - loadings.row(i).squaredNorm());
    return value;
  };
  const uniqueness_search_result search =
      search_uniquenesses(criterion, Eigen::VectorXd::Ones(p) - squared_multiple_correlations(r));

  Eigen::MatrixXd reduced = r;
  reduced.diagonal() -= search.uniquenesses;
  factor_fit fit;
  fit.method = fit_method::minres;
  fit.loadings = leading_loadings(leading_eigen(reduced, factors), factors);
  fit.iterations = search.iterations;
  fit.converged = search.converged;
  for (Eigen::Index i = 0; i < p; ++i) {
    if (at_lower_bound(search.uniquenesses(i))) fit.heywood.push_back(static_cast<int>(i));
  }
  return fit;
}

}  // namespace tarvona
