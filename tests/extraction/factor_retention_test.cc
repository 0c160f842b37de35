/*
 * Checks retain_factors, which sets settings().max_factors to the number of leading eigenvalues at
 * or above settings().min_eigenvalue, capped by the limit, and ends the run with a fatal message
 * when that number is zero.
 */
#include "extraction/factor_retention.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "run/run_settings.h"
#include "extraction_fixture.h"

namespace tarvona {
namespace {

using testing::extraction_fixture;
using testing::row_of;

TEST(FactorRetentionTest, CountsLeadingEigenvaluesThatReachTheMinimum) {
  struct retention_case {
    const char* title;
    std::vector<double> eigenvalues;
    double minimum;
    int limit;
    int kept;
  };
  // Any comparison with NaN is false, so the NaN in second place ends the count at 1 even though
  // 3.0 follows it.
  const double nan = std::nan("");
  const std::vector<retention_case> cases = {
      {"equal to the minimum is kept", {2.8, 1.3, 1.0, 0.5, 0.3, 0.1}, 1.0, 6, 3},
      {"the limit caps the count", {2.8, 1.3, 1.0, 0.5, 0.3, 0.1}, 1.0, 2, 2},
      {"stops at the first value below", {1.5, 0.9, 1.2}, 1.0, 3, 1},
      {"NaN stops the count", {2.0, nan, 3.0}, 1.0, 3, 1},
      {"minimum 0 keeps zero, not negative", {2.0, 0.0, -1e-17}, 0.0, 3, 2},
      {"a limit beyond the row keeps the row", {2.0, 1.5}, 1.0, 5, 2},
  };
  for (const retention_case& c : cases) {
    SCOPED_TRACE(c.title);
    extraction_fixture fixture;
    settings().min_eigenvalue = c.minimum;
    // run returns 0 when the call finishes and 1 after a fatal error. A successful count writes
    // nothing to the console.
    EXPECT_EQ(fixture.run([&] { retain_factors(row_of(c.eigenvalues), c.limit); }), 0);
    EXPECT_EQ(settings().max_factors, c.kept);
    EXPECT_EQ(fixture.console_text(), "");
  }
}

TEST(FactorRetentionTest, NoFactorIsFatal) {
  extraction_fixture fixture;
  settings().min_eigenvalue = 3.0;
  // The minimum 3.0 lies above the largest eigenvalue 2.8, so no factor is kept.
  EXPECT_EQ(fixture.run([] { retain_factors(row_of({2.8, 1.3, 1.0}), 3); }), 1);
  EXPECT_EQ(fixture.console_text(), "\n<<**** FATAL ERROR ****>>\nEXTRACT: NO FACTORS \n");
}

}  // namespace
}  // namespace tarvona
