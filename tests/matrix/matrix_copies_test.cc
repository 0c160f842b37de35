/*
 * Tests how the matrix copies and moves labels and values: the four label-list copies with their n
 * argument, single row and column copies, swaps, transpose, and the label rules of the arithmetic
 * operators. Failing calls go through output_of_ended_run and, where a destination is involved,
 * are compared bit for bit with a copy taken before, so a failed check must leave the matrix
 * unchanged.
 */
#include <functional>
#include <string>

#include "matrix/matrix_test_support.h"

namespace tarvona {
namespace {

using testing::make_matrix;
using testing::matrix_error_line;
using testing::output_of_ended_run;
using testing::same_bits;
using testing::set_column_labels;
using testing::set_row_labels;

// Labels each row prefix1, prefix2 and so on, and each column likewise, so a copied label shows
// which matrix and index it came from.
matrix labelled(int rows, int cols, const std::string& row_prefix, const std::string& column_prefix) {
  matrix m(rows, cols);
  m.label_rows(row_prefix);
  m.label_cols(column_prefix);
  return m;
}

// One call of a label copy through a member pointer, with the destination and source sizes that
// labelled builds them with. The two names in a case say which list, row or column, is the
// destination and which the source.
struct label_copy_case {
  const char* name;
  void (matrix::*copy)(const matrix&, int);
  int dest_rows, dest_cols, src_rows, src_cols, n;
  const char* message;  // empty: the copy succeeds
};

TEST(LabelCopyTest, ChecksRunInOrderWithTheirMessages) {
  // For rl from rl the row counts matter, for rl from cl the destination's rows against the
  // source's columns, and so on. With n = -1 the two lists must be equally long; otherwise n may
  // not pass the end of either list, so three of four succeeds where four does not. n of 0 or -7
  // passes every check even with lists of three and one.
  const label_copy_case cases[] = {
      {"rl from rl, whole lists differ", &matrix::copyrlfrl, 3, 1, 4, 1, -1, "COPYRLFRL: N MISMATCH"},
      {"rl from rl, three of four", &matrix::copyrlfrl, 3, 1, 4, 1, 3, ""},
      {"rl from rl, past destination", &matrix::copyrlfrl, 3, 1, 4, 1, 4, "COPYRLFRL: N DEST OVERRUN"},
      {"rl from rl, past source", &matrix::copyrlfrl, 4, 1, 3, 1, 4, "COPYRLFRL: N SOURCE OVERRUN"},
      {"rl from cl, whole lists differ", &matrix::copyrlfcl, 3, 1, 1, 4, -1, "COPYRLFCL: N MISMATCH"},
      {"rl from cl, past destination", &matrix::copyrlfcl, 2, 1, 1, 4, 3, "COPYRLFCL: N DEST OVERRUN"},
      {"rl from cl, past source", &matrix::copyrlfcl, 4, 1, 1, 2, 3, "COPYRLFCL: N SOURCE OVERRUN"},
      {"cl from rl, whole lists differ", &matrix::copyclfrl, 1, 2, 5, 1, -1, "COPYCLRRL: N MISMATCH"},
      {"cl from rl, past destination", &matrix::copyclfrl, 1, 2, 5, 1, 3, "COPYCLFRL: N DEST OVERRUN"},
      {"cl from rl, past source", &matrix::copyclfrl, 1, 5, 2, 1, 3, "COPYCLFRL: N SOURCE OVERRUN"},
      {"cl from cl, whole lists differ", &matrix::copyclfcl, 1, 2, 1, 3, -1, "COPYCLFCL: N MISMATCH"},
      {"cl from cl, past destination", &matrix::copyclfcl, 1, 2, 1, 3, 3, "COPYCLFCL: N DEST OVERRUN"},
      {"cl from cl, past source", &matrix::copyclfcl, 1, 3, 1, 2, 3, "COPYCLFCL: N SOURCE OVERRUN"},
      {"mismatch is checked before overrun", &matrix::copyclfcl, 1, 3, 1, 2, -1, "COPYCLFCL: N MISMATCH"},
      {"zero copies nothing", &matrix::copyrlfrl, 3, 1, 1, 1, 0, ""},
      {"negative copies nothing", &matrix::copyrlfrl, 3, 1, 1, 1, -7, ""},
  };
  for (const label_copy_case& c : cases) {
    SCOPED_TRACE(c.name);
    matrix dest = labelled(c.dest_rows, c.dest_cols, "d", "e");
    matrix src = labelled(c.src_rows, c.src_cols, "s", "t");
    matrix before = dest;
    // An empty message marks a copy that must succeed; a failing one must end the run with its
    // message and leave dest equal to the copy taken before it.
    if (*c.message) {
      EXPECT_EQ(output_of_ended_run([&] { (dest.*c.copy)(src, c.n); }), matrix_error_line(c.message));
      EXPECT_TRUE(same_bits(before, dest));
    } else {
      (dest.*c.copy)(src, c.n);
    }
  }
}

TEST(LabelCopyTest, CopiesLabelIToLabelI) {
  matrix dest = labelled(3, 2, "d", "e");
  matrix src = labelled(4, 3, "s", "t");
  // Each copy writes label i into label i for the first n and leaves the rest: after
  // copyrlfcl(src, 2) rows 0 and 1 hold t1 and t2 while row 2 keeps s3 from the copy before.
  dest.copyrlfrl(src, 3);
  EXPECT_EQ(dest.getrowlab(0), "s1");
  EXPECT_EQ(dest.getrowlab(2), "s3");
  dest.copyrlfcl(src, 2);
  EXPECT_EQ(dest.getrowlab(0), "t1");
  EXPECT_EQ(dest.getrowlab(1), "t2");
  EXPECT_EQ(dest.getrowlab(2), "s3");
  dest.copyclfrl(src, 2);
  EXPECT_EQ(dest.getcollab(1), "s2");
  matrix same_columns = labelled(1, 3, "x", "y");
  // n = -1 copies whole lists, which needs the three columns of same_columns to match the three of
  // src.
  same_columns.copyclfcl(src, -1);
  EXPECT_EQ(same_columns.getcollab(2), "t3");
}

TEST(RowColumnCopyTest, CopyRowMovesValuesAndLabel) {
  matrix src = make_matrix({{1, 2, 3}, {4, 5, 6}});
  set_row_labels(src, {"a", "b"});
  matrix dest(3, 3);
  // Row 1 of src goes to row 2 of dest with its label; the other rows keep their zeros.
  dest.copy_row(src, 1, 2);
  EXPECT_EQ(dest.at(2, 0), 4);
  EXPECT_EQ(dest.at(2, 2), 6);
  EXPECT_EQ(dest.getrowlab(2), "b");
  EXPECT_EQ(dest.at(0, 0), 0);
}

TEST(RowColumnCopyTest, CopyColumnMovesValuesAndLabel) {
  matrix src = make_matrix({{1, 2}, {3, 4}});
  set_column_labels(src, {"x", "y"});
  matrix dest(2, 3);
  dest.copy_column(src, 1, 0);
  EXPECT_EQ(dest.at(0, 0), 2);
  EXPECT_EQ(dest.at(1, 0), 4);
  EXPECT_EQ(dest.getcollab(0), "y");
}

TEST(RowColumnCopyTest, FailedChecksChangeNothing) {
  matrix src = make_matrix({{1, 2, 3}, {4, 5, 6}});
  matrix dest = make_matrix({{7, 8}, {9, 10}});
  const matrix before = dest;
  struct failing_case {
    const char* name;
    std::function<void()> action;
    const char* message;
  } cases[] = {
      {"copy_row, different widths", [&] { dest.copy_row(src, 0, 0); },
       "NUMBER OF COLS MUST BE EQUAL FOR COPY_ROW()"},
      {"copy_row, destination row outside", [&] { dest.copy_row(before, 0, 2); },
       "CALL TO SETROWLAB WITH ILLEGAL INDEX"},
      {"copy_column, different heights", [&] { dest.copy_column(src.transpose(), 0, 0); },
       "NUMBER OF ROWS MUST BE EQUAL FOR COPY_COLUMN()"},
      {"copy_column, destination column outside", [&] { dest.copy_column(before, 0, -1); },
       "CALL TO SETCOLLAB WITH ILLEGAL INDEX"},
      {"swap_columns outside", [&] { dest.swap_columns(0, 2); }, "CALL TO SETCOLLAB WITH ILLEGAL INDEX"},
      {"swap_rows outside", [&] { dest.swap_rows(-1, 0); }, "CALL TO SETROWLAB WITH ILLEGAL INDEX"},
  };
  // before doubles as a source with dest's own width, so the only fault in those cases is the
  // destination index, reported with the label setter's message. Each failed call must leave dest
  // bit for bit as it was.
  for (const failing_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(output_of_ended_run(c.action), matrix_error_line(c.message));
    EXPECT_TRUE(same_bits(before, dest));
  }
}

TEST(RowColumnCopyTest, SwapColumnsExchangesValuesAndLabels) {
  matrix m = make_matrix({{1, 2, 3}, {4, 5, 6}});
  set_column_labels(m, {"x", "y", "z"});
  const matrix before = m;
  // Swapping a column with itself must change nothing.
  m.swap_columns(1, 1);
  EXPECT_TRUE(same_bits(before, m));
  m.swap_columns(0, 2);
  matrix expected = make_matrix({{3, 2, 1}, {6, 5, 4}});
  set_column_labels(expected, {"z", "y", "x"});
  EXPECT_TRUE(same_bits(expected, m));
}

TEST(RowColumnCopyTest, SwapRowsExchangesValuesAndLabels) {
  matrix m = make_matrix({{1, 2}, {3, 4}, {5, 6}});
  set_row_labels(m, {"a", "b", "c"});
  m.swap_rows(0, 2);
  matrix expected = make_matrix({{5, 6}, {3, 4}, {1, 2}});
  set_row_labels(expected, {"c", "b", "a"});
  EXPECT_TRUE(same_bits(expected, m));
}

TEST(TransposeTest, LabelsTravelWithRowsAndColumns) {
  matrix m = make_matrix({{1, 2, 3}, {4, 5, 6}});
  set_row_labels(m, {"a", "b"});
  set_column_labels(m, {"x", "y", "z"});
  matrix t = m.transpose();
  matrix expected = make_matrix({{1, 4}, {2, 5}, {3, 6}});
  set_row_labels(expected, {"x", "y", "z"});
  set_column_labels(expected, {"a", "b"});
  EXPECT_TRUE(same_bits(expected, t));
  // Transposing twice must give back the original values and labels.
  EXPECT_TRUE(same_bits(m, t.transpose()));
}

TEST(TransposeTest, LargeNonSquareMatrix) {
  // Larger than one tile in both directions, with ragged edges.
  matrix m(70, 45);
  for (int i = 0; i < 70; ++i) {
    // i * 100 + j is exact and different for every entry, so any entry moved to the wrong place is
    // caught; ASSERT stops at the first one.
    for (int j = 0; j < 45; ++j) m.at(i, j) = i * 100 + j;
  }
  matrix t = m.transpose();
  ASSERT_EQ(t.nrows(), 45);
  ASSERT_EQ(t.ncols(), 70);
  for (int i = 0; i < 70; ++i) {
    for (int j = 0; j < 45; ++j) ASSERT_EQ(t.at(j, i), i * 100 + j);
  }
}

TEST(ArithmeticTest, ProductHasLeftRowLabelsAndRightColumnLabels) {
  matrix a = make_matrix({{1, 2, 3}, {4, 5, 6}});
  set_row_labels(a, {"a", "b"});
  matrix b = make_matrix({{1, 0, 2, -1}, {0, 1, 1, 0}, {2, 1, 0, 1}});
  set_column_labels(b, {"w", "x", "y", "z"});
  matrix expected = make_matrix({{7, 5, 4, 2}, {16, 11, 13, 2}});
  set_row_labels(expected, {"a", "b"});
  set_column_labels(expected, {"w", "x", "y", "z"});
  // Entry (a, w) is 1 x 1 + 2 x 0 + 3 x 2 = 7. The labels come from a's rows and b's columns; a's
  // column labels and b's row labels are not used.
  EXPECT_TRUE(same_bits(expected, a * b));
}

TEST(ArithmeticTest, SumsKeepTheLeftOperandsLabels) {
  matrix a = make_matrix({{1, 2}, {3, 4}});
  set_row_labels(a, {"a", "b"});
  set_column_labels(a, {"x", "y"});
  matrix b = make_matrix({{10, 20}, {30, 40}});
  set_row_labels(b, {"p", "q"});
  set_column_labels(b, {"u", "v"});
  struct arithmetic_case {
    const char* name;
    matrix result;
    matrix values;
  } cases[] = {
      {"A + B", a + b, make_matrix({{11, 22}, {33, 44}})},
      {"A - B", a - b, make_matrix({{-9, -18}, {-27, -36}})},
      {"A * x", a * 0.5, make_matrix({{0.5, 1}, {1.5, 2}})},
      {"A + x", a + 1.0, make_matrix({{2, 3}, {4, 5}})},
      {"A - x", a - 1.0, make_matrix({{0, 1}, {2, 3}})},
      {"-A", -a, make_matrix({{-1, -2}, {-3, -4}})},
  };
  // The results were computed when the array was built; the loop gives the expected values a's
  // labels with whole-list copies, so each result must carry a's row and column labels, never b's
  // p, q, u and v. The loop variable is not const because those copies write into it.
  for (arithmetic_case& c : cases) {
    SCOPED_TRACE(c.name);
    c.values.copyrlfrl(a, -1);
    c.values.copyclfcl(a, -1);
    EXPECT_TRUE(same_bits(c.values, c.result));
  }
}

TEST(ArithmeticTest, DimensionChecks) {
  matrix two_by_three(2, 3);
  matrix three_by_two(3, 2);
  struct failing_case {
    const char* name;
    std::function<void()> action;
    const char* message;
  } cases[] = {
      {"sum", [&] { (void)(two_by_three + three_by_two); }, "MUST HAVE EQUAL DIMENSIONS FOR ADDITION"},
      {"difference", [&] { (void)(two_by_three - three_by_two); },
       "MUST HAVE EQUAL DIMENSIONS FOR SUBTRACTION"},
      {"product", [&] { (void)(two_by_three * two_by_three); },
       "MATRICES NOT CONFORMABLE FOR MULTIPLICATION"},
  };
  // two_by_three times itself fails because its 3 columns do not match its 2 rows.
  for (const failing_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(output_of_ended_run(c.action), matrix_error_line(c.message));
  }
}

}  // namespace
}  // namespace tarvona
