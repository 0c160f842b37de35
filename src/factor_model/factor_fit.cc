/*
 * Fits a common-factor model to a correlation matrix by one of six methods and brings every result
 * into the same form. fit_factors checks the factor count, then hands the matrix to the chosen
 * routine: uls reuses the dwls routine with equal weights, and pc runs decompose on a copy of the
 * matrix. align then fixes the sign and order of the loading columns. Communalities, uniquenesses
 * and the Heywood list are derived from those aligned loadings. The name functions convert between
 * the enum and the command-line strings.
 */
#include "factor_model/factor_fit.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "extraction/factor_solution.h"
#include "factor_model/maximum_likelihood.h"
#include "factor_model/minimum_residual.h"
#include "factor_model/principal_axes.h"
#include "factor_model/weighted_least_squares.h"
#include "matrix/matrix.h"

namespace tarvona {

namespace {

// Principal components by the program's own decomposition (cyclic Jacobi),
// so that the components are those tarvona extracts.
factor_fit fit_principal_components(const Eigen::MatrixXd& r, int factors) {
  // decompose takes the program's own matrix type, so the Eigen matrix is copied into one cell by
  // cell.
  const int p = static_cast<int>(r.rows());
  matrix reduced(p, p);
  for (int i = 0; i < p; ++i) {
    for (int j = 0; j < p; ++j) reduced.at(i, j) = r(i, j);
  }
  const matrix variables(p, p);
  const factor_solution solution = decompose(reduced, variables);
  factor_fit fit;
  fit.method = fit_method::pc;
  // Only the first `factors` columns of the decomposition are kept; fit_factors has already
  // checked that factors <= p, so those columns exist.
  fit.loadings.resize(p, factors);
  for (int i = 0; i < p; ++i) {
    for (int k = 0; k < factors; ++k) fit.loadings(i, k) = solution.loadings.at(i, k);
  }
  // A single decomposition with no iteration; `converged` keeps its default value of true.
  fit.iterations = 1;
  return fit;
}

// Signs each factor so that its loadings sum to a positive number and
// orders the factors by decreasing sum of squares (a stable order).
void align(Eigen::MatrixXd& loadings) {
  const Eigen::Index k = loadings.cols();
  for (Eigen::Index j = 0; j < k; ++j) {
    // Flipping the sign leaves the sum of squares unchanged, so the sort below does not depend on
    // it. For example, the column (-0.5, 0.2) sums to -0.3 and becomes (0.5, -0.2). A column whose
    // sum is exactly 0 keeps its sign.
    if (loadings.col(j).sum() < 0.0) loadings.col(j) *= -1.0;
  }
  std::vector<Eigen::Index> order(static_cast<std::size_t>(k));
  std::iota(order.begin(), order.end(), 0);
  const Eigen::VectorXd sums = loadings.colwise().squaredNorm();
  // Ties keep their input order, so the column sums of squares (1.2, 2.0, 1.2) give the order (1,
  // 0, 2).
  std::stable_sort(order.begin(), order.end(),
                   [&](Eigen::Index a, Eigen::Index b) { return sums(a) > sums(b); });
  // The columns are written into a new matrix, because permuting them in place would overwrite
  // columns that have not been read yet.
  Eigen::MatrixXd ordered(loadings.rows(), k);
  for (Eigen::Index j = 0; j < k; ++j) ordered.col(j) = loadings.col(order[static_cast<std::size_t>(j)]);
  loadings = ordered;
}

}  // namespace

std::string_view fit_method_name(fit_method method) {
  switch (method) {
    case fit_method::minres:
      return "minres";
    case fit_method::ml:
      return "ml";
    case fit_method::pa:
      return "pa";
    case fit_method::pc:
      return "pc";
    case fit_method::dwls:
      return "dwls";
    case fit_method::uls:
      return "uls";
  }
  // Reached only when `method` holds a value outside the enumerators.
  return "minres";
}

bool parse_fit_method(std::string_view name, fit_method& method) {
  for (fit_method candidate :
       {fit_method::minres, fit_method::ml, fit_method::pa, fit_method::pc, fit_method::dwls, fit_method::uls}) {
    // The names are matched exactly, case included, against fit_method_name, so any printed name
    // parses back. When nothing matches, `method` is left unchanged.
    if (name == fit_method_name(candidate)) {
      method = candidate;
      return true;
    }
  }
  return false;
}

factor_fit fit_factors(const Eigen::MatrixXd& r, int factors, fit_method method, const Eigen::MatrixXd& weights) {
  if (factors < 1 || factors > r.rows())
    throw std::invalid_argument("the number of factors must be from 1 to " + std::to_string(r.rows()));
  factor_fit fit;
  switch (method) {
    case fit_method::minres:
      fit = fit_minimum_residual(r, factors);
      break;
    case fit_method::ml:
      fit = fit_maximum_likelihood(r, factors);
      break;
    case fit_method::pa:
      fit = fit_principal_axes(r, factors);
      break;
    case fit_method::pc:
      fit = fit_principal_components(r, factors);
      break;
    case fit_method::dwls:
      fit = fit_weighted_least_squares(r, weights, factors);
      break;
    case fit_method::uls:
      // A p x p matrix of ones weighs every residual alike; the caller's `weights` are not used.
      fit = fit_weighted_least_squares(r, Eigen::MatrixXd::Ones(r.rows(), r.rows()), factors);
      break;
  }
  fit.method = method;
  align(fit.loadings);
  // Row sums of squares do not depend on column sign or order. For example, a row (0.9, 0.5) gives
  // 0.81 + 0.25 = 1.06, which is flagged below as Heywood with uniqueness -0.06.
  fit.communalities = fit.loadings.rowwise().squaredNorm();
  fit.uniquenesses = Eigen::VectorXd::Ones(r.rows()) - fit.communalities;
  for (Eigen::Index i = 0; i < r.rows(); ++i) {
    if (fit.communalities(i) >= 1.0) fit.heywood.push_back(static_cast<int>(i));
  }
  // The routine's own Heywood entries come first and the loop then appends more, possibly
  // repeating them; sorting and unique leave an ascending list without duplicates.
  std::sort(fit.heywood.begin(), fit.heywood.end());
  fit.heywood.erase(std::unique(fit.heywood.begin(), fit.heywood.end()), fit.heywood.end());
  return fit;
}

}  // namespace tarvona
