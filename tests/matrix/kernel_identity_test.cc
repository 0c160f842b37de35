// The engine's optimised kernels against the straightforward loops: the same
// bits on every input, including the awkward ones (exact ties, zeros off the
// diagonal, negative eigenvalues, sizes that leave ragged blocks).
#include <climits>
#include <cmath>
#include <random>
#include <string>

#include "matrix/factor_model_data.h"
#include "matrix/jacobi_queue.h"
#include "matrix/jacobi_sweeper.h"
#include "matrix/matrix_test_support.h"
#include "matrix/reference_kernels.h"

namespace tarvona {
namespace {

using testing::same_bits;

matrix random_matrix(int rows, int cols, unsigned seed) {
  std::mt19937 engine(seed);
  std::uniform_real_distribution<double> value(-2.0, 2.0);
  matrix m(rows, cols);
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) m.at(i, j) = value(engine);
  }
  m.label_rows("row");
  m.label_cols("col");
  return m;
}

// One kernel shape's decomposition of `input` against the plain loops'.
template <class shape>
void expect_shape_matches(const char* name, const matrix& input, const matrix& expected_a,
                          const matrix& expected_v) {
  matrix a = input;
  matrix v = matrix::identity("I", a.nrows());
  jacobi_kernels::decompose<shape>(a.row(0), a.nrows(), v);
  EXPECT_TRUE(same_bits(expected_a, a)) << name << ": eigenvalue matrix";
  EXPECT_TRUE(same_bits(expected_v, v)) << name << ": eigenvectors";
}

// A shape whose rotations are queued at every order, or at none.
template <class shape, int queue_from>
using queued_from = jacobi_kernels::kernel_shape<shape::width, shape::block_groups, shape::tile_groups,
                                                 shape::stripe_groups, shape::stripe_runs, queue_from>;

// The program's jacobi, and every kernel shape whichever one the program was
// compiled with (each runs on any x86-64, in whatever registers it has),
// with its rotations queued and applied directly.
void expect_same_jacobi(const matrix& input) {
  using namespace jacobi_kernels;
  matrix reference = input;
  matrix expected_v = reference::jacobi(reference);
  matrix optimised = input;
  matrix v = optimised.jacobi();
  EXPECT_TRUE(same_bits(reference, optimised)) << "eigenvalue matrix";
  EXPECT_TRUE(same_bits(expected_v, v)) << "eigenvectors";
  expect_shape_matches<queued_from<shape_32x8, 0>>("32 x 8 queued", input, reference, expected_v);
  expect_shape_matches<queued_from<shape_16x4, 0>>("16 x 4 queued", input, reference, expected_v);
  expect_shape_matches<queued_from<shape_16x2, 0>>("16 x 2 queued", input, reference, expected_v);
  expect_shape_matches<queued_from<shape_32x8, INT_MAX>>("32 x 8 direct", input, reference, expected_v);
  expect_shape_matches<queued_from<shape_16x4, INT_MAX>>("16 x 4 direct", input, reference, expected_v);
  expect_shape_matches<queued_from<shape_16x2, INT_MAX>>("16 x 2 direct", input, reference, expected_v);
}

TEST(KernelIdentityTest, JacobiOnFactorModelCorrelations) {
  for (int p : {2, 3, 5, 16, 17, 33, 64, 101, 150}) {
    SCOPED_TRACE(p);
    expect_same_jacobi(testing::factor_model_correlation(p, p + 50, 4, 100u + static_cast<unsigned>(p)));
  }
}

TEST(KernelIdentityTest, JacobiOnAwkwardMatrices) {
  // Ascending diagonal (every pair exchanged), blocks with zero coupling,
  // repeated eigenvalues, indefinite and non-symmetric-looking input.
  matrix ascending(40, 40);
  for (int i = 0; i < 40; ++i) ascending.at(i, i) = i * 0.25 - 3.0;
  expect_same_jacobi(ascending);

  matrix blocks(45, 45);
  for (int i = 0; i < 45; ++i) {
    for (int j = 0; j < 45; ++j) blocks.at(i, j) = (i / 9 == j / 9) ? (i == j ? 2.0 : 0.5) : 0.0;
  }
  expect_same_jacobi(blocks);

  matrix indefinite = random_matrix(37, 37, 3);
  for (int i = 0; i < 37; ++i) {
    for (int j = 0; j < i; ++j) indefinite.at(i, j) = indefinite.at(j, i);
  }
  expect_same_jacobi(indefinite);

  // Slightly asymmetric, as a matrix read back from a file can be.
  matrix asymmetric = testing::factor_model_correlation(30, 60, 3, 9);
  for (int i = 0; i < 30; ++i) asymmetric.at(i, (i * 7) % 30) += 1e-7;
  expect_same_jacobi(asymmetric);

  matrix with_nan = testing::factor_model_correlation(20, 50, 2, 4);
  with_nan.at(3, 5) = std::nan("");
  expect_same_jacobi(with_nan);

  // Large enough for the kernels that take several p-loops at once; signed
  // zeros and a NaN must travel exactly as in the plain loops.
  matrix wide = testing::factor_model_correlation(90, 150, 3, 5);
  for (int i = 0; i < 90; i += 7) wide.at(i, (i * 5) % 90) = -0.0;
  for (int i = 60; i < 90; ++i) wide.at(i, 2) = 0.0;
  expect_same_jacobi(wide);
  wide.at(70, 40) = std::nan("");
  expect_same_jacobi(wide);
}

// The stripes of columns left of the pivots are shared among the pass's
// threads; any number of them gives the bits of the plain loops.
TEST(KernelIdentityTest, JacobiStripesOnAnyNumberOfThreads) {
  const matrix input = testing::factor_model_correlation(170, 220, 4, 12);
  for (int threads : {1, 2, 3, 7}) {
    SCOPED_TRACE(threads);
    setenv("TARVONA_THREADS", std::to_string(threads).c_str(), 1);
    expect_same_jacobi(input);
    unsetenv("TARVONA_THREADS");
  }
}

TEST(KernelIdentityTest, JacobiWithTheQueueAppliedMidSweep) {
  const std::size_t saved = jacobi_queue_limit();
  for (std::size_t limit : {1u, 37u, 500u}) {
    SCOPED_TRACE(limit);
    set_jacobi_queue_limit(limit);
    expect_same_jacobi(testing::factor_model_correlation(70, 120, 3, 31));
  }
  set_jacobi_queue_limit(saved);
}

TEST(KernelIdentityTest, ProductOnRaggedSizes) {
  const int sizes[][3] = {{1, 1, 1}, {3, 5, 2}, {9, 70, 130}, {17, 64, 65}, {70, 3, 129}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(size[0] * 10000 + size[1] * 100 + size[2]);
    matrix a = random_matrix(size[0], size[1], 11);
    matrix b = random_matrix(size[1], size[2], 12);
    EXPECT_TRUE(same_bits(reference::product(a, b), a * b));
  }
}

TEST(KernelIdentityTest, LuDecompositionAndInverse) {
  for (int n : {1, 2, 5, 30, 65, 130}) {
    SCOPED_TRACE(n);
    matrix a = random_matrix(n, n, 20u + static_cast<unsigned>(n));
    matrix index(n, 1);
    matrix expected_index(n, 1);
    int parity = 0;
    int expected_parity = 0;
    matrix lu = a.lu_decomp(index, parity);
    matrix expected_lu = reference::lu_decomp(a, expected_index, expected_parity);
    EXPECT_TRUE(same_bits(expected_lu, lu));
    EXPECT_TRUE(same_bits(expected_index, index));
    EXPECT_EQ(expected_parity, parity);
    EXPECT_TRUE(same_bits(reference::inverse(a), a.inverse()));
  }
  matrix correlation = testing::factor_model_correlation(90, 200, 3, 5);
  EXPECT_TRUE(same_bits(reference::inverse(correlation), correlation.inverse()));
}

}  // namespace
}  // namespace tarvona
