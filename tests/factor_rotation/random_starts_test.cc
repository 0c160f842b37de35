// Random orthogonal starts: the same bits as the stated generator computed
// independently, and a loading matrix with two geomin minima where the
// identity start stops at the higher one and the random starts find the lower.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "factor_rotation/random_orthogonal_start.h"
#include "factor_rotation/rotation.h"
#include "factor_rotation/rotation_test_data.h"
#include "support/numpy_reference.h"

namespace tarvona::testing {
namespace {

// Each start matrix must match independent_rotation.py exactly, for one to ten factors and seeds
// up to the largest 64-bit value.
TEST(RandomStartsTest, SameBitsAsAnIndependentImplementation) {
  const struct {
    int factors;
    std::uint64_t seed;
    int start;
  } cases[] = {{1, 1, 1}, {3, 1, 1}, {3, 1, 2}, {5, 18446744073709551615ULL, 7}, {10, 42, 99}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.factors) + " factors, seed " + std::to_string(c.seed) + ", start " +
                 std::to_string(c.start));
    const Eigen::MatrixXd start = random_orthogonal_start(c.factors, c.seed, c.start);
    std::istringstream expected(run_independent("start " + std::to_string(c.factors) + " " +
                                                 std::to_string(c.seed) + " " + std::to_string(c.start)));
    std::string word;
    // The first word the script prints precedes the entries and is not compared.
    ASSERT_TRUE(expected >> word) << "independent_rotation.py printed nothing";
    for (Eigen::Index i = 0; i < c.factors; ++i) {
      for (Eigen::Index j = 0; j < c.factors; ++j) {
        ASSERT_TRUE(expected >> word);
        // Entries are read row by row and compared with exact equality, so each printed value must
        // parse back to the very same double.
        EXPECT_EQ(start(i, j), std::strtod(word.c_str(), nullptr)) << "(" << i << ", " << j << ") " << word;
      }
    }
    const Eigen::MatrixXd identity = Eigen::MatrixXd::Identity(c.factors, c.factors);
    // Matching bits do not show orthogonality by themselves, so T' T is also checked against the
    // identity.
    EXPECT_LT((start.transpose() * start - identity).cwiseAbs().maxCoeff(), 1e-14);
  }
}

TEST(RandomStartsTest, FindTheLowerOfTwoGeominMinima) {
  const Eigen::MatrixXd loadings = geomin_two_minima();
  rotation_options options;
  options.criterion = "geominQ";
  // Default options rotate from the identity alone, as the counts asserted below confirm.
  const rotation_result identity_only = rotate_loadings(loadings, options);
  options.starts = 10;
  const rotation_result several = rotate_loadings(loadings, options);

  ASSERT_TRUE(identity_only.converged);
  ASSERT_TRUE(several.converged);
  // Ten starts must reach a criterion at least 1e-3 below the identity's, a gap well beyond
  // rounding.
  EXPECT_LT(several.criterion_value, identity_only.criterion_value - 1e-3);
  EXPECT_EQ(identity_only.starts, 1);
  EXPECT_EQ(identity_only.starts_at_minimum, 1);
  EXPECT_EQ(several.starts, 10);
  // Between 1 and 9 of the ten starts end at the best value, so the lower minimum is reached from
  // some starts but not from all.
  EXPECT_GE(several.starts_at_minimum, 1);
  EXPECT_LT(several.starts_at_minimum, 10);

  // numpy from the identity reaches the same local minimum, and from fifty
  // random starts of its own the same lowest one.
  const std::string file = write_matrix_file(loadings, "two_minima.txt");
  const auto local = reference_values(run_independent("rotate geominQ '" + file + "'"));
  const auto lowest = reference_values(run_independent("rotate geominQ '" + file + "' starts=50"));
  // A missing key means the script gave no result; the message points at numpy being unavailable
  // to /usr/bin/python3.
  ASSERT_EQ(local.count("geominQ.pattern"), 1u) << "numpy for /usr/bin/python3?";
  ASSERT_EQ(lowest.count("geominQ.pattern"), 1u);
  EXPECT_NEAR(identity_only.criterion_value, local.at("geominQ.value")[0], 1e-8);
  EXPECT_NEAR(several.criterion_value, lowest.at("geominQ.value")[0], 1e-8);
  // The 10 x 2 pattern and 2 x 2 factor correlations of numpy's lowest minimum must match to 1e-5,
  // looser than the 1e-8 on the criterion values.
  EXPECT_LT((several.pattern - as_matrix(lowest.at("geominQ.pattern"), 10, 2)).cwiseAbs().maxCoeff(), 1e-5)
      << several.pattern;
  EXPECT_LT((several.phi - as_matrix(lowest.at("geominQ.phi"), 2, 2)).cwiseAbs().maxCoeff(), 1e-5) << several.phi;
}

}  // namespace
}  // namespace tarvona::testing
