/*
 * Checks write_eigenvalue_table through the extraction fixture, both the .cev file it writes and
 * the matrix it returns.
 */
#include "extraction/eigenvalue_table.h"

#include <gtest/gtest.h>

#include "extraction_fixture.h"

namespace tarvona {
namespace {

using testing::extraction_fixture;
using testing::row_of;

TEST(EigenvalueTableTest, DifferencesAndRunningPercentages) {
  extraction_fixture fixture;
  matrix eigenvalues = row_of({2.5, 1.0, 0.5});
  matrix percents = row_of({62.5, 25.0, 12.5});
  ASSERT_EQ(fixture.run([&] { write_eigenvalue_table(eigenvalues, percents); }), 0);
  // Difference is each eigenvalue minus the next, 2.5 - 1.0 = 1.5 and 1.0 - 0.5 = 0.5, with 0 for
  // the last; Cumulative sums %Trace, 62.5, 62.5 + 25 = 87.5, then 100.
  EXPECT_EQ(fixture.result_text("cev"),
            "4 3 \r\n"
            "Factor1 Factor2 Factor3 \r\n"
            "Eigenvalue 2.5 1 0.5 \r\n"
            "Difference 1.5 0.5 0 \r\n"
            "%Trace 62.5 25 12.5 \r\n"
            "Cumulative 62.5 87.5 100 \r\n");
}

TEST(EigenvalueTableTest, ReturnsTheTableAsComputed) {
  // The note line reads the cumulative from memory, not rounded by the file.
  extraction_fixture fixture;
  matrix eigenvalues = row_of({1.0, 1.0, 1.0});
  matrix percents = row_of({100.0 / 3, 100.0 / 3, 100.0 / 3});
  matrix table = row_of({});
  ASSERT_EQ(fixture.run([&] { table = write_eigenvalue_table(eigenvalues, percents); }), 0);
  // Row 3 is Cumulative: the returned table holds the exact double sum, while the file keeps
  // 66.6667, six significant digits.
  EXPECT_EQ(table.at(3, 1), 100.0 / 3 + 100.0 / 3);
  EXPECT_EQ(fixture.result("cev").at(3, 1), 66.6667);
}

}  // namespace
}  // namespace tarvona
