// The leading eigenpairs by inverse iteration against the definition:
// A v = lambda v, orthonormal vectors, the eigenvalues of the full
// decomposition, also where eigenvalues repeat.
#include "factor_model/reduced_loadings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvona::testing {
namespace {

// Q diag(values) Q' with a fixed orthogonal Q.
Eigen::MatrixXd with_eigenvalues(const std::vector<double>& values) {
  const Eigen::Index n = static_cast<Eigen::Index>(values.size());
  Eigen::MatrixXd seed(n, n);
  for (Eigen::Index i = 0; i < n; ++i) {
    for (Eigen::Index j = 0; j < n; ++j) seed(i, j) = std::sin(static_cast<double>(7 * i + 3 * j + 1));
  }
  // The Q of a QR factorisation is orthogonal, so the result has exactly the given eigenvalues, up
  // to rounding, with Q's columns as eigenvectors.
  const Eigen::MatrixXd q = Eigen::HouseholderQR<Eigen::MatrixXd>(seed).householderQ();
  return q * Eigen::Map<const Eigen::VectorXd>(values.data(), n).asDiagonal() * q.transpose();
}

// count is how many leading eigenvectors leading_eigen is asked for.
struct eigen_case {
  const char* name;
  Eigen::MatrixXd a;
  int count;
};

TEST(LeadingEigenTest, MatchesTheDefinition) {
  Eigen::MatrixXd varied(30, 30);
  for (int i = 0; i < 30; ++i) {
    for (int j = 0; j <= i; ++j)
      varied(i, j) = varied(j, i) = std::cos(static_cast<double>(i * j + i + 2 * j));
  }
  // The counts cut through repeated eigenvalues: 4 of 5, 5, 5, 2 takes the whole triple plus one,
  // 3 of 4, 3, 3 ends inside the equal pair, and the identity has one fivefold eigenvalue.
  const std::vector<eigen_case> cases = {
      {"varied", varied, 6},
      {"triple_leading", with_eigenvalues({5, 5, 5, 2, 1, 0.5, 0.25, -1}), 4},
      {"equal_pair_inside", with_eigenvalues({4, 3, 3, 1, 0.2, 0.1}), 3},
      {"two_by_two", with_eigenvalues({2, 0.5}), 1},
      {"identity", Eigen::MatrixXd::Identity(5, 5), 3},
  };
  for (const eigen_case& data : cases) {
    SCOPED_TRACE(data.name);
    const descending_eigen leading = leading_eigen(data.a, data.count);
    const descending_eigen full = decompose_descending(data.a);
    // leading_eigen returns all n eigenvalues even though it returns only count vectors.
    ASSERT_EQ(data.a.rows(), leading.values.size());
    ASSERT_EQ(data.count, leading.vectors.cols());
    for (Eigen::Index k = 0; k < data.a.rows(); ++k) EXPECT_NEAR(full.values(k), leading.values(k), 1e-12);
    for (int k = 0; k < data.count; ++k) {
      const Eigen::VectorXd v = leading.vectors.col(k);
      // Vectors are checked by the residual A v - lambda v rather than against the full
      // decomposition, since within a repeated eigenvalue any orthonormal basis of the eigenspace
      // is correct and signs are free.
      EXPECT_LT((data.a * v - leading.values(k) * v).norm(), 1e-10) << "vector " << k;
    }
    // The residual alone would accept one vector twice inside a repeated eigenspace, so the Gram
    // matrix must also be the identity.
    const Eigen::MatrixXd gram = leading.vectors.transpose() * leading.vectors;
    EXPECT_LT((gram - Eigen::MatrixXd::Identity(data.count, data.count)).cwiseAbs().maxCoeff(), 1e-10);
  }
}

}  // namespace
}  // namespace tarvona::testing
