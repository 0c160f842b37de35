/*
 * Helpers the matrix tests share: building matrices and labels from lists, catching the error that
 * ends a run together with its console output, and comparing matrices either bit for bit with
 * labels or by values within a tolerance.
 */
#include "matrix/matrix_test_support.h"

#include <cmath>
#include <cstring>

#include "run/console.h"
#include "run/fatal_error.h"

namespace tarvona::testing {

std::string output_of_ended_run(const std::function<void()>& action) {
  std::string output;
  // Console output goes into output while the action runs, and print_run_end adds the error text
  // to it, so the returned string holds what a user would have seen.
  con().capture(&output);
  bool ended = false;
  try {
    action();
  } catch (const run_ended& end) {
    print_run_end(end);
    ended = true;
    EXPECT_EQ(end.exit_code, 1);
  }
  con().reset();
  // An action that returns normally is a failure too; its output is still returned.
  EXPECT_TRUE(ended) << "the run did not end";
  return output;
}

matrix make_matrix(std::initializer_list<std::initializer_list<double>> rows) {
  int nrows = static_cast<int>(rows.size());
  // The first row sets the column count and an empty list gives 0 x 0; a longer later row would
  // run into val's range check.
  int ncols = nrows == 0 ? 0 : static_cast<int>(rows.begin()->size());
  matrix result(nrows, ncols);
  int i = 0;
  for (const auto& values : rows) {
    int j = 0;
    for (double value : values) result.val(i, j++) = value;
    ++i;
  }
  return result;
}

void set_row_labels(matrix& m, std::initializer_list<const char*> labels) {
  int i = 0;
  // Labels go to indices 0 upward; more labels than rows trip setrowlab's index check.
  for (const char* label : labels) m.setrowlab(i++, label);
}

void set_column_labels(matrix& m, std::initializer_list<const char*> labels) {
  int j = 0;
  for (const char* label : labels) m.setcollab(j++, label);
}

namespace {

::testing::AssertionResult same_shape_and_labels(const matrix& expected, const matrix& actual) {
  if (expected.nrows() != actual.nrows() || expected.ncols() != actual.ncols()) {
    return ::testing::AssertionFailure() << "dimensions " << actual.nrows() << " x " << actual.ncols()
                                         << ", expected " << expected.nrows() << " x " << expected.ncols();
  }
  for (int i = 0; i < expected.nrows(); ++i) {
    if (expected.getrowlab(i) != actual.getrowlab(i)) {
      return ::testing::AssertionFailure() << "row label " << i << " is " << actual.getrowlab(i);
    }
  }
  for (int j = 0; j < expected.ncols(); ++j) {
    if (expected.getcollab(j) != actual.getcollab(j)) {
      return ::testing::AssertionFailure() << "column label " << j << " is " << actual.getcollab(j);
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult same_bits(const matrix& expected, const matrix& actual) {
  ::testing::AssertionResult shape = same_shape_and_labels(expected, actual);
  // Shape is compared first, then row labels, then column labels; the first difference is the one
  // reported.
  if (!shape) return shape;
  for (int i = 0; i < expected.nrows(); ++i) {
    for (int j = 0; j < expected.ncols(); ++j) {
      double x = expected.at(i, j);
      double y = actual.at(i, j);
      // Which NaN an operation on NaNs yields (sign, payload) depends on the
      // operand order the compiler picks; every NaN counts as the same value.
      if (std::isnan(x) && std::isnan(y)) continue;
      // memcmp tells -0.0 from 0.0, which == would treat as equal, so signed zeros must match
      // exactly.
      if (std::memcmp(&x, &y, sizeof x) != 0) {
        return ::testing::AssertionFailure()
               << "entry (" << i << ", " << j << ") is " << y << ", expected " << x;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult near_values(const matrix& expected, const matrix& actual, double tolerance) {
  if (expected.nrows() != actual.nrows() || expected.ncols() != actual.ncols()) {
    return ::testing::AssertionFailure() << "dimensions differ";
  }
  for (int i = 0; i < expected.nrows(); ++i) {
    for (int j = 0; j < expected.ncols(); ++j) {
      // Written as a negated <= so that a NaN on either side fails; labels are not compared here.
      if (!(std::fabs(expected.at(i, j) - actual.at(i, j)) <= tolerance)) {
        return ::testing::AssertionFailure() << "entry (" << i << ", " << j << ") is " << actual.at(i, j)
                                             << ", expected " << expected.at(i, j);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace tarvona::testing
