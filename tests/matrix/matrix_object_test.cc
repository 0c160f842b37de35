/*
 * Tests the matrix object itself: construction, default labels, identity, bounds checks on values
 * and labels, copy and assignment, and the size and memory checks that end the run. Expected
 * failures go through output_of_ended_run.
 */
#include <functional>
#include <string>

#include "matrix/matrix_test_support.h"
#include "matrix/memory_limit.h"

namespace tarvona {
namespace {

using testing::make_matrix;
using testing::matrix_error_line;
using testing::output_of_ended_run;
using testing::same_bits;

TEST(MatrixObjectTest, SizedMatrixHasInitialLabelsAndFill) {
  matrix m(2, 3, 1.5);
  EXPECT_EQ(m.nrows(), 2);
  EXPECT_EQ(m.ncols(), 3);
  EXPECT_EQ(m.getrowlab(0), "r1");
  EXPECT_EQ(m.getrowlab(1), "r2");
  EXPECT_EQ(m.getcollab(2), "c3");
  EXPECT_EQ(m.val(1, 2), 1.5);
  const double values[] = {1, 2, 3, 4};
  // Values are taken row by row, so the third one, 3, lands at (1, 0).
  matrix from_values(2, 2, values);
  EXPECT_EQ(from_values.val(1, 0), 3);
}

TEST(MatrixObjectTest, IdentityAcceptsAnyKindBeginningWithCapitalI) {
  matrix i3 = matrix::identity("I", 3);
  matrix expected = make_matrix({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  EXPECT_TRUE(same_bits(expected, i3));
  EXPECT_TRUE(same_bits(expected, matrix::identity("Identity matrix", 3)));
  for (const char* kind : {"i", "identity", "", "X"}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(output_of_ended_run([kind] { (void)matrix::identity(kind, 3); }),
              matrix_error_line("ERROR IN CALL TO IDENTITY MATRIX"));
  }
}

TEST(MatrixObjectTest, AccessOutsideTheMatrixEndsTheRun) {
  matrix m(2, 3);
  const matrix& constant = m;
  matrix empty_rows(0, 4);
  struct failing_case {
    const char* name;
    std::function<void()> action;
    const char* message;
  } cases[] = {
      {"val(-1, 0)", [&] { m.val(-1, 0) = 1; }, "CALL TO VAL WITH INDEX OUT OF RANGE"},
      {"val(nrows, 0)", [&] { m.val(2, 0) = 1; }, "CALL TO VAL WITH INDEX OUT OF RANGE"},
      {"val(0, ncols)", [&] { (void)constant.val(0, 3); }, "CALL TO VAL WITH INDEX OUT OF RANGE"},
      {"val on 0 x 4", [&] { (void)empty_rows.val(0, 0); }, "CALL TO VAL WITH INDEX OUT OF RANGE"},
      {"getrowlab", [&] { (void)m.getrowlab(2); }, "CALL TO GETROWLAB WITH ILLEGAL INDEX"},
      {"getcollab", [&] { (void)m.getcollab(-1); }, "CALL TO GETCOLLAB WITH ILLEGAL INDEX"},
      {"setrowlab", [&] { m.setrowlab(-1, "x"); }, "CALL TO SETROWLAB WITH ILLEGAL INDEX"},
      {"setcollab", [&] { m.setcollab(3, "x"); }, "CALL TO SETCOLLAB WITH ILLEGAL INDEX"},
  };
  // The const overload of val and a matrix without rows are checked as well; 0 x 4 has no row 0 at
  // all.
  for (const failing_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(output_of_ended_run(c.action), matrix_error_line(c.message));
  }
}

TEST(MatrixObjectTest, EmptyRowsStillHaveColumnLabels) {
  matrix m(0, 4);
  EXPECT_EQ(m.getcollab(0), "c1");
  EXPECT_EQ(m.getcollab(3), "c4");
}

TEST(MatrixObjectTest, AssignmentReplacesDimensionsLabelsAndValues) {
  matrix source = make_matrix({{1, 2, 3}, {4, 5, 6}});
  source.setrowlab(1, "second");
  source.setcollab(2, "third");
  matrix target(5, 5, 9.0);
  target = source;
  EXPECT_TRUE(same_bits(source, target));
  matrix& alias = target;
  // Self-assignment through a reference must leave the content as it was.
  target = alias;
  EXPECT_TRUE(same_bits(source, target));
}

TEST(MatrixObjectTest, CopiesAreIndependent) {
  matrix source = make_matrix({{1, 2}});
  matrix copy = source;
  copy.val(0, 0) = 7;
  copy.setrowlab(0, "changed");
  EXPECT_EQ(source.val(0, 0), 1);
  EXPECT_EQ(source.getrowlab(0), "r1");
}

TEST(MatrixObjectTest, LabelSeriesAndLongLabels) {
  matrix m(1, 12);
  m.label_cols("Factor");
  EXPECT_EQ(m.getcollab(0), "Factor1");
  // Numbers are not padded, so the twelfth label is Factor12.
  EXPECT_EQ(m.getcollab(11), "Factor12");
  m.label_rows("obs");
  EXPECT_EQ(m.getrowlab(0), "obs1");
  // Labels hold at most 10 bytes; longer texts are cut.
  EXPECT_EQ(m.setrowlab(0, "abcdefghijklmnop"), "abcdefghij");
}

TEST(MatrixObjectTest, ImpossibleSizesEndTheRunCleanly) {
  EXPECT_EQ(output_of_ended_run([] { matrix m(-1, 3); }), matrix_error_line("BAD MATRIX SIZE"));
  const std::size_t saved = matrix_memory_limit();
  // 1000 x 1000 doubles need 8,000,000 bytes, over the 1,048,576 allowed here; the saved limit is
  // restored afterwards so later tests are not limited.
  set_matrix_memory_limit(1 << 20);
  EXPECT_EQ(output_of_ended_run([] { matrix m(1000, 1000); }),
            matrix_error_line("NOT ENOUGH MEMORY FOR MATRIX"));
  set_matrix_memory_limit(saved);
}

}  // namespace
}  // namespace tarvona
