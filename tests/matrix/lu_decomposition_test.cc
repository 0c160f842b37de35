/*
 * Tests the matrix's inverse, LU decomposition, back substitution and determinant against identity
 * products and hand-worked values, and pins down which column pivoting picks and how labels move
 * with it. Each check that should stop the run goes through output_of_ended_run, which requires
 * the run to end and returns the console text, compared whole with matrix_error_line of the
 * expected message.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "matrix/matrix_test_support.h"

namespace tarvona {
namespace {

using testing::make_matrix;
using testing::matrix_error_line;
using testing::near_values;
using testing::output_of_ended_run;
using testing::set_column_labels;
using testing::set_row_labels;

// Fills an n x n matrix uniformly from [-1, 1); the fixed seed rebuilds the same matrix on every
// run, so a failing size can be reproduced exactly.
matrix random_matrix(int n, unsigned seed) {
  std::mt19937 engine(seed);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  matrix m(n, n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) m.at(i, j) = value(engine);
  }
  return m;
}

TEST(InverseTest, InverseTimesMatrixIsIdentityInBothOrders) {
  matrix a = make_matrix({{2, -1, 0.5}, {4, 3, -2}, {-1, 0.25, 5}});
  set_row_labels(a, {"a", "b", "c"});
  set_column_labels(a, {"x", "y", "z"});
  matrix inverse = a.inverse();
  matrix identity = matrix::identity("I", 3);
  EXPECT_TRUE(near_values(identity, a * inverse, 1e-14));
  EXPECT_TRUE(near_values(identity, inverse * a, 1e-14));
  // The inverse keeps none of the input's labels: its rows come out labelled c1 to c3 and its
  // columns r1 to r3.
  const char* row_labels[] = {"c1", "c2", "c3"};
  const char* column_labels[] = {"r1", "r2", "r3"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(inverse.getrowlab(i), row_labels[i]);
    EXPECT_EQ(inverse.getcollab(i), column_labels[i]);
  }
}

TEST(InverseTest, LargerRandomMatrixInBothOrders) {
  for (int n : {2, 7, 40, 70}) {
    SCOPED_TRACE(n);
    // Seeds 17 + n give each size its own reproducible matrix; the looser 1e-10 bound leaves room
    // for rounding on sizes up to 70.
    matrix a = random_matrix(n, 17u + static_cast<unsigned>(n));
    matrix inverse = a.inverse();
    matrix identity = matrix::identity("I", n);
    EXPECT_TRUE(near_values(identity, a * inverse, 1e-10));
    EXPECT_TRUE(near_values(identity, inverse * a, 1e-10));
  }
}

TEST(InverseTest, OneByOne) {
  matrix a = make_matrix({{4.0}});
  // 1 / 4 is exact in binary, so equality is tested rather than a tolerance.
  EXPECT_EQ(a.inverse().at(0, 0), 0.25);
}

TEST(InverseTest, ChecksAndTheirOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct failing_case {
    const char* name;
    std::function<void()> action;
    const char* message;
  } cases[] = {
      {"tiny 1 x 1", [] { (void)make_matrix({{1e-16}}).inverse(); }, "SINGULAR MATRIX"},
      {"pivot at the threshold", [] { (void)make_matrix({{1e-15}}).inverse(); }, "SINGULAR MATRIX"},
      {"dependent rows",
       [] {
         (void)make_matrix({{1, 2}, {2, 4}}).inverse();
       },
       "SINGULAR MATRIX"},
      {"a column of zeros, before any pivot",
       [] {
         (void)make_matrix({{1, 0}, {2, 0}}).inverse();
       },
       "SINGULAR MATRIX IN SCALE"},
      {"a NaN pivot",
       [nan] {
         (void)make_matrix({{nan, 1}, {1, 1}}).inverse();
       },
       "SINGULAR MATRIX"},
      {"not square", [] { (void)matrix(2, 3).inverse(); }, "MATRIX MUST BE SQUARE FOR INVERSE()"},
      {"0 x 0", [] { (void)matrix(0, 0).inverse(); }, "BAD MATRIX SIZE FOR SCALE()"},
      {"determinant, not square", [] { (void)matrix(3, 2).determinant(); },
       "MATRIX MUST BE SQUARE FOR DETERMINANT()"},
      {"determinant, singular",
       [] {
         (void)make_matrix({{1, 2}, {2, 4}}).determinant();
       },
       "SINGULAR MATRIX"},
      {"scale, empty", [] { (void)matrix(0, 3).scale(); }, "BAD MATRIX SIZE FOR SCALE()"},
      {"scale, not square", [] { (void)matrix(2, 3, 1.0).scale(); }, "MATRIX MUST BE SQUARE FOR SCALE()"},
      {"lu_decomp, not square",
       [] {
         // lu_decomp returns its pivot index and parity through these arguments, as the later
         // tests read them after the call.
         matrix index(2, 1);
         int parity = 0;
         (void)matrix(2, 3).lu_decomp(index, parity);
       },
       "MATRIX MUST BE SQUARE TO LU DECOMPOSE"},
  };
  // The captured output must be exactly the one error line, so a different check firing first
  // fails the case. Pivots of 1e-16 and 1e-15 both count as singular; a zero column is caught in
  // scale with its own message; a 0 x 0 matrix passes the squareness check and stops in scale,
  // while 2 x 3 stops at inverse's own check.
  for (const failing_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(output_of_ended_run(c.action), matrix_error_line(c.message));
  }
}

TEST(BackSubstTest, SizeChecks) {
  matrix a = make_matrix({{2, 1, 0}, {1, 3, 1}, {0, 1, 4}});
  matrix index(3, 1);
  int parity = 0;
  // A valid 3 x 3 decomposition and index, so each case below breaks exactly one thing.
  matrix lu = a.lu_decomp(index, parity);
  struct failing_case {
    const char* name;
    std::function<void()> action;
    const char* message;
  } cases[] = {
      {"non-square LU",
       [&] {
         matrix b(3, 1);
         matrix(3, 2).back_subst(index, b);
       },
       "NONSQUARE LU_DECOMP MATRIX IN BACK_SUBST"},
      {"b one row too long",
       [&] {
         matrix b(4, 1);
         lu.back_subst(index, b);
       },
       "WRONG SIZE B PASSED TO BACK_SUBST"},
      {"index vector too short",
       [&] {
         matrix b(3, 1);
         lu.back_subst(matrix(2, 1), b);
       },
       "WRONG SIZE INDEX VECT PASSED TO BACK_SUBST"},
      {"index entry outside the matrix",
       [&] {
         matrix b(3, 1);
         // Index entries are zero-based column positions, so 3 lies outside a 3 x 3 matrix; the
         // copy keeps the index, captured by reference by every case, valid for the others.
         matrix damaged = index;
         damaged.at(1, 0) = 3;
         lu.back_subst(damaged, b);
       },
       "BAD INDEX VECT PASSED TO BACK_SUBST"},
  };
  for (const failing_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(output_of_ended_run(c.action), matrix_error_line(c.message));
  }
}

TEST(BackSubstTest, SolvesTheTransposedSystem) {
  // The decomposition works on the columns, so back_subst solves x A = b.
  matrix a = make_matrix({{4, 1, 2}, {-1, 3, 0.5}, {2, 2, 5}});
  matrix index(3, 1);
  int parity = 0;
  matrix lu = a.lu_decomp(index, parity);
  matrix b = make_matrix({{1}, {2}, {3}});
  // back_subst replaces b with the solution x, which is then checked column by column: the sum
  // over i of x_i a_ij must give j + 1.
  lu.back_subst(index, b);
  for (int j = 0; j < 3; ++j) {
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) sum += b.at(i, 0) * a.at(i, j);
    EXPECT_NEAR(sum, j + 1.0, 1e-14);
  }
}

TEST(LuDecompTest, PivotingExchangesColumnsAndTheirLabels) {
  matrix a = make_matrix({{0, 1}, {1, 0}});
  set_column_labels(a, {"x", "y"});
  matrix index(2, 1);
  int parity = 0;
  matrix lu = a.lu_decomp(index, parity);
  // Row 0 finds its larger entry in column 1, so the columns are exchanged once and parity becomes
  // -1; the second step keeps its pivot where it is, so its index entry is 1 again.
  EXPECT_EQ(parity, -1);
  EXPECT_EQ(index.at(0, 0), 1);
  EXPECT_EQ(index.at(1, 0), 1);
  EXPECT_EQ(lu.getcollab(0), "y");
  EXPECT_EQ(lu.getcollab(1), "x");
}

TEST(LuDecompTest, LastColumnWinsAmongEqualMerits) {
  matrix a = make_matrix({{1, 1}, {1, -1}});
  matrix index(2, 1);
  int parity = 0;
  // Both columns offer 1 in row 0 and the later one must win, so the columns exchange and the
  // second pivot becomes 1 - (-1) = 2; the determinant 1 x (-1) - 1 x 1 = -2 checks the sign that
  // exchange brings.
  matrix lu = a.lu_decomp(index, parity);
  EXPECT_EQ(index.at(0, 0), 1);
  EXPECT_EQ(parity, -1);
  EXPECT_EQ(lu.at(1, 1), 2);
  EXPECT_EQ(a.determinant(), -2);
}

TEST(DeterminantTest, KnownValues) {
  EXPECT_EQ(make_matrix({{0, 1}, {1, 0}}).determinant(), -1);
  EXPECT_EQ(matrix::identity("I", 3).determinant(), 1);
  // By the first row: 2(15 + 0.5) + (20 - 2) + 0.5(1 + 3) = 31 + 18 + 2 = 51.
  EXPECT_NEAR(make_matrix({{2, -1, 0.5}, {4, 3, -2}, {-1, 0.25, 5}}).determinant(), 51.0, 1e-12);
}

}  // namespace
}  // namespace tarvona
