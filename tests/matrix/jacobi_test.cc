/*
 * Tests matrix::jacobi, to_loadings and trace. jacobi changes its matrix in place, leaving the
 * eigenvalues on the diagonal in descending signed order, and returns the eigenvectors as columns
 * in the same order. Larger inputs come from factor_model_correlation and are checked by
 * rebuilding V Λ V' and V'V. A non-square matrix must end the run with the matrix error line, and
 * non-finite entries must still yield a 3-row result.
 */
#include <cmath>
#include <limits>

#include "matrix/factor_model_data.h"
#include "matrix/matrix_test_support.h"

namespace tarvona {
namespace {

using testing::make_matrix;
using testing::near_values;
using testing::same_bits;

// These are the entries of the 45-degree rotation that diagonalises the 2 × 2 case.
const double half_root = std::sqrt(0.5);

TEST(JacobiTest, OneByOneIsLeftAlone) {
  matrix a = make_matrix({{5}});
  matrix v = a.jacobi();
  EXPECT_TRUE(same_bits(make_matrix({{1}}), v));
  EXPECT_EQ(a.at(0, 0), 5);
}

TEST(JacobiTest, TwoByTwoNeedsOneRotation) {
  matrix a = make_matrix({{2, 1}, {1, 2}});
  matrix v = a.jacobi();
  EXPECT_NEAR(a.at(0, 0), 3, 1e-15);
  EXPECT_NEAR(a.at(1, 1), 1, 1e-15);
  // [[2,1],[1,2]] times (1,1) gives (3,3), so column 0 pairs with the eigenvalue 3, and (-1,1)
  // pairs with 1.
  EXPECT_TRUE(near_values(make_matrix({{half_root, -half_root}, {half_root, half_root}}), v, 1e-15));
}

TEST(JacobiTest, DiagonalValuesAreExchangedIntoDescendingOrder) {
  matrix a = make_matrix({{1, 0, 0}, {0, 2, 0}, {0, 0, 3}});
  matrix v = a.jacobi();
  EXPECT_EQ(a.at(0, 0), 3);
  EXPECT_EQ(a.at(1, 1), 2);
  EXPECT_EQ(a.at(2, 2), 1);
  // Compared by value, so that a negative zero counts as zero.
  matrix expected = make_matrix({{0, 0, 1}, {0, -1, 0}, {1, 0, 0}});
  EXPECT_TRUE(near_values(expected, v, 0.0));
}

TEST(JacobiTest, OrderIsBySignedValueNotSize) {
  // The eigenvalues are 3 and -1 from the 2 × 2 block, plus -3. Ordering by size would put -3
  // before -1.
  matrix a = make_matrix({{1, 2, 0}, {2, 1, 0}, {0, 0, -3}});
  a.jacobi();
  EXPECT_NEAR(a.at(0, 0), 3, 1e-15);
  EXPECT_NEAR(a.at(1, 1), -1, 1e-15);
  EXPECT_NEAR(a.at(2, 2), -3, 1e-15);
}

// V Lambda V' rebuilds the input, V'V is the identity, the eigenvalues come
// out in descending order and their sum is the trace.
TEST(JacobiTest, DecompositionRebuildsTheInput) {
  for (int p : {3, 12, 41}) {
    SCOPED_TRACE(p);
    // p + 30 observations of 3 factors, with a seed that differs for each p.
    const matrix input = testing::factor_model_correlation(p, p + 30, 3, 7u + static_cast<unsigned>(p));
    matrix a = input;
    matrix v = a.jacobi();
    for (int i = 0; i + 1 < p; ++i) EXPECT_GE(a.at(i, i), a.at(i + 1, i + 1));
    EXPECT_NEAR(a.trace(), input.trace(), 1e-12);
    matrix rebuilt(p, p);
    matrix cross(p, p);
    for (int i = 0; i < p; ++i) {
      for (int j = 0; j < p; ++j) {
        double sum = 0.0;
        double dot = 0.0;
        for (int k = 0; k < p; ++k) {
          // sum builds (V Λ V')_ij and dot builds (V'V)_ij in one pass over k.
          sum += v.at(i, k) * a.at(k, k) * v.at(j, k);
          dot += v.at(k, i) * v.at(k, j);
        }
        rebuilt.at(i, j) = sum;
        cross.at(i, j) = dot;
      }
    }
    EXPECT_TRUE(near_values(input, rebuilt, 1e-13));
    EXPECT_TRUE(near_values(matrix::identity("I", p), cross, 1e-13));
  }
}

TEST(JacobiTest, RefusesANonSquareMatrix) {
  matrix a(2, 3);
  // The captured output of the ended run must be exactly the square-matrix error line.
  EXPECT_EQ(testing::output_of_ended_run([&] { (void)a.jacobi(); }),
            testing::matrix_error_line("MATRIX MUST BE SQUARE FOR JACOBI()"));
}

TEST(JacobiTest, EndsOnValuesThatAreNotNumbers) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double bad : {nan, inf, -inf}) {
    matrix a = make_matrix({{1, 0.5, 0.2}, {0.5, bad, 0.1}, {0.2, 0.1, 1}});
    // Only the size of the result is checked, not its values.
    matrix v = a.jacobi();
    EXPECT_EQ(v.nrows(), 3);
  }
}

TEST(ToLoadingsTest, ScalesEachColumnByTheRootOfItsEigenvalue) {
  matrix v = make_matrix({{half_root, -half_root, 0.6}, {half_root, half_root, 0.8}});
  matrix eigenvalues = make_matrix({{3, -1}});
  // Column 0 is scaled by √3, so 0.7071 × 1.7321 = 1.2247. For the eigenvalue -1 the column comes
  // back unchanged at ±0.707107.
  v.to_loadings(eigenvalues);
  EXPECT_NEAR(v.at(0, 0), 1.224745, 1e-6);
  EXPECT_NEAR(v.at(1, 0), 1.224745, 1e-6);
  EXPECT_NEAR(v.at(0, 1), -0.707107, 1e-6);
  EXPECT_NEAR(v.at(1, 1), 0.707107, 1e-6);
  // Columns past the eigenvalue row are not touched.
  EXPECT_EQ(v.at(0, 2), 0.6);
  EXPECT_EQ(v.at(1, 2), 0.8);
}

TEST(ToLoadingsTest, UnnormalisedColumnsAndZeroEntries) {
  matrix v = make_matrix({{3}, {0}, {-4}});
  // The column (3, 0, -4) has length 5. Times √4 this gives 3/5 × 2 = 1.2 and -4/5 × 2 = -1.6, and
  // the zero stays zero.
  v.to_loadings(make_matrix({{4}}));
  EXPECT_NEAR(v.at(0, 0), 1.2, 1e-15);
  EXPECT_EQ(v.at(1, 0), 0);
  EXPECT_NEAR(v.at(2, 0), -1.6, 1e-15);
}

TEST(TraceTest, SumOfTheDiagonalSurvivesJacobi) {
  matrix a = make_matrix({{2, 1}, {1, 2}});
  EXPECT_EQ(a.trace(), 4);
  a.jacobi();
  // The eigenvalues 3 and 1 still sum to the original trace of 4.
  EXPECT_NEAR(a.trace(), 4, 1e-15);
}

}  // namespace
}  // namespace tarvona
