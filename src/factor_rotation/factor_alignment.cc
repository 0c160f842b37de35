#include "factor_rotation/factor_alignment.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "factor_rotation/ordered_products.h"

namespace tarvona {

void align_factors(rotation_result& solution) {
  const Eigen::Index k = solution.pattern.cols();
  // The new factors are the old ones times a signed permutation matrix S:
  // pattern S, S' phi S, T S; each is consistent with the others since S is orthogonal.
  Eigen::VectorXd signs(k);
  for (Eigen::Index j = 0; j < k; ++j) signs(j) = solution.pattern.col(j).sum() < 0.0 ? -1.0 : 1.0;
  const Eigen::MatrixXd pattern = solution.pattern * signs.asDiagonal();
  const Eigen::MatrixXd phi = signs.asDiagonal() * solution.phi * signs.asDiagonal();
  const Eigen::MatrixXd transformation = solution.transformation * signs.asDiagonal();

  const Eigen::MatrixXd cross = ordered_transposed_product(pattern, pattern);
  const Eigen::MatrixXd explained = phi.lazyProduct(cross);
  std::vector<Eigen::Index> order(static_cast<std::size_t>(k));
  std::iota(order.begin(), order.end(), Eigen::Index{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](Eigen::Index a, Eigen::Index b) { return explained(a, a) > explained(b, b); });

  for (Eigen::Index j = 0; j < k; ++j) {
    const Eigen::Index from = order[static_cast<std::size_t>(j)];
    solution.pattern.col(j) = pattern.col(from);
    solution.transformation.col(j) = transformation.col(from);
    for (Eigen::Index m = 0; m < k; ++m) solution.phi(m, j) = phi(order[static_cast<std::size_t>(m)], from);
  }
  solution.structure = ordered_product(solution.pattern, solution.phi);
}

}  // namespace tarvona
