#include "extraction/unrotated_solution.h"

#include <gtest/gtest.h>

#include "run/run_settings.h"
#include "extraction_fixture.h"

namespace tarvona {
namespace {

using testing::extraction_fixture;
using testing::row_of;

TEST(UnrotatedSolutionTest, SortsThePatternAsWrittenToTheFile) {
  // In memory, a's largest absolute loading is on Factor2; written with 6
  // digits both read back as 0.7, and a tie goes to Factor1.
  extraction_fixture fixture;
  matrix loadings(2, 2, 0.0);
  loadings.label_cols("Factor");
  loadings.setrowlab(0, "a");
  loadings.setrowlab(1, "b");
  loadings.at(0, 0) = 0.7000001;
  loadings.at(0, 1) = -0.7000004;
  loadings.at(1, 0) = 0.1;
  loadings.at(1, 1) = 0.9;
  factor_solution solution{loadings, row_of({1.5, 0.5})};
  settings().max_factors = 2;
  ASSERT_EQ(fixture.run([&] { write_unrotated_solution(solution, 2.0, 2); }), 0);
  EXPECT_EQ(fixture.result_text("uvs"),
            "2 2 \r\n"
            "Factor1 Factor2 \r\n"
            "\xE1 0.7 -0.7 \r\n"
            "\xE2 0.1 0.9 \r\n");
  EXPECT_EQ(fixture.console_text(),
            "Factor extraction complete.\n"
            "Note: Trace = 2 with 1e+02% of the total trace extracted by 2 factors.\n");
}

}  // namespace
}  // namespace tarvona
