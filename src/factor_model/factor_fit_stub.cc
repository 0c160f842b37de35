// STUB until the efa branch lands: minres approximated by iterated principal
// axes run to a tight fixed point (which satisfies the least-squares
// conditions when no communality reaches 1). Removed at the merge.
#include <Eigen/Dense>
#include <stdexcept>

#include "factor_model/factor_fit.h"

namespace tarvona {

std::string_view fit_method_name(fit_method method) {
  switch (method) {
    case fit_method::minres: return "minres";
    case fit_method::ml: return "ml";
    case fit_method::pa: return "pa";
    case fit_method::pc: return "pc";
  }
  return "minres";
}

// The match is exact; when it fails, `method` is left unchanged.
bool parse_fit_method(std::string_view name, fit_method& method) {
  if (name == "minres") method = fit_method::minres;
  else if (name == "ml") method = fit_method::ml;
  else if (name == "pa") method = fit_method::pa;
  else if (name == "pc") method = fit_method::pc;
  else return false;
  return true;
}

factor_fit fit_factors(const Eigen::MatrixXd& r, int factors, fit_method method) {
  const Eigen::Index p = r.rows();
  if (factors < 1 || factors > p) throw std::invalid_argument("factors out of range");
  // The starting communalities are squared multiple correlations, 1 - 1/(R^-1)_ii; an inverse
  // diagonal entry of 2 gives 0.5.
  Eigen::VectorXd h2 = Eigen::VectorXd::Ones(p) - r.inverse().diagonal().cwiseInverse();
  factor_fit fit;
  fit.method = method;
  Eigen::MatrixXd loadings;
  // Each pass puts the current communalities on the diagonal, takes the `factors` largest
  // eigenpairs, and uses the row sums of squares of the resulting loadings as the next
  // communalities.
  for (int iteration = 1; iteration <= 100000; ++iteration) {
    Eigen::MatrixXd reduced = r;
    reduced.diagonal() = h2;
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(reduced);
    loadings = Eigen::MatrixXd(p, factors);
    for (int k = 0; k < factors; ++k) {
      // SelfAdjointEigenSolver sorts the eigenvalues in ascending order, so column p - 1 - k holds
      // the (k + 1)-th largest.
      const Eigen::Index column = p - 1 - k;
      // A negative eigenvalue is clipped to 0 so that its square root exists; its loading column
      // then becomes zero.
      loadings.col(k) = eigen.eigenvectors().col(column) * std::sqrt(std::max(eigen.eigenvalues()(column), 0.0));
    }
    const Eigen::VectorXd next = loadings.rowwise().squaredNorm();
    const double change = (next - h2).cwiseAbs().maxCoeff();
    h2 = next;
    fit.iterations = iteration;
    // The loop stops when no communality moves by 1e-14 or more, or after 100000 passes;
    // `iterations` records the last pass.
    if (change < 1e-14) break;
  }
  // Only the signs change here; the columns are already in decreasing order of eigenvalue.
  for (int k = 0; k < factors; ++k)
    if (loadings.col(k).sum() < 0) loadings.col(k) = -loadings.col(k);
  fit.loadings = loadings;
  // These communalities equal the row sums of squares of the returned loadings, because h2 was
  // last set from them.
  fit.communalities = h2;
  fit.uniquenesses = Eigen::VectorXd::Ones(p) - h2;
  return fit;
}

}  // namespace tarvona
