/*
 * Drives extract_principal_factors, which starts from prior communality estimates and decomposes
 * the correlation matrix with those estimates on its diagonal. It then repeats with the
 * communalities implied by the kept loadings until they settle or max_iterations is spent. The
 * priors land in ice, the first eigenvalues in iev and the final communalities in fce. After that
 * come the same uev, uel, uet, cev and plt files as for components, with percentages taken against
 * the sum of the final communalities. The tests cover each prior, the convergence line, retention
 * changing between iterations, Heywood cases and a singular matrix.
 */
#include "extraction/principal_factors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "run/console.h"
#include "run/run_settings.h"
#include "extraction/principal_components.h"
#include "extraction_fixture.h"

namespace tarvona {
namespace {

using testing::extraction_fixture;

// Two variables correlated r: with one factor kept, each iteration maps a
// communality h to (h + r) / 2, so from h = 0.8 (r = 0.6, prior one) the
// change after iteration t is 0.2 / 2^t: the first change at most 0.00001
// comes after 15 iterations, with h = 0.6 + 0.2 / 2^15 = 0.600006.
const std::vector<std::vector<double>> pair_06 = {{1.0, 0.6}, {0.6, 1.0}};

// Six variables built from two factors with loadings (0.8, 0.1), (0.7, 0.2),
// (0.75, 0), (0.1, 0.8), (0.2, 0.7), (0, 0.75): the communalities settle at
// the squared loadings 0.65, 0.53, 0.5625.
const std::vector<std::vector<double>> two_factor_six = {
    {1.0, 0.58, 0.6, 0.16, 0.23, 0.075},  {0.58, 1.0, 0.525, 0.23, 0.28, 0.15},
    {0.6, 0.525, 1.0, 0.075, 0.15, 0.0},  {0.16, 0.23, 0.075, 1.0, 0.58, 0.6},
    {0.23, 0.28, 0.15, 0.58, 1.0, 0.525}, {0.075, 0.15, 0.0, 0.6, 0.525, 1.0}};

// One factor would need a squared loading of 0.9 * 0.9 / 0.5 = 1.62 for v1.
const std::vector<std::vector<double>> heywood_three = {{1.0, 0.9, 0.9}, {0.9, 1.0, 0.5}, {0.9, 0.5, 1.0}};

// Keeps the text up to and including the first newline. With no newline, npos + 1 wraps to 0 and
// the result is empty.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

TEST(PrincipalFactorsTest, PriorEstimates) {
  struct prior_case {
    const char* title;
    char prior;
    std::vector<std::vector<double>> correlations;
    const char* ice;
  };
  // Traced priors: with r = 0.6 the squared multiple correlation of each variable is 0.36. For the
  // four-variable matrix, the largest absolute correlation of v1 and v2 is |-0.8|, of v3 is 0.4
  // and of v4 is 0.5.
  const std::vector<prior_case> cases = {
      {"one: the diagonal", '1', pair_06, "1 2 \r\nv1 v2 \r\nr1 1 1 \r\n"},
      {"squared multiple correlation", 'S', pair_06, "1 2 \r\nv1 v2 \r\nr1 0.36 0.36 \r\n"},
      {"largest absolute correlation",
       'C',
       {{1, -0.8, 0.3, 0.5}, {-0.8, 1, 0.2, 0.1}, {0.3, 0.2, 1, 0.4}, {0.5, 0.1, 0.4, 1}},
       "1 4 \r\nv1 v2 v3 v4 \r\nr1 0.8 0.8 0.4 0.5 \r\n"},
  };
  for (const prior_case& c : cases) {
    SCOPED_TRACE(c.title);
    extraction_fixture fixture;
    fixture.write_association("cor", c.correlations);
    settings().prior_estimate = c.prior;
    // With no iteration and a low minimum the run stays short. Only the prior file is compared, so
    // the run's result is not checked.
    settings().max_iterations = 0;
    settings().min_eigenvalue = 0.5;
    fixture.run(extract_principal_factors);
    EXPECT_EQ(fixture.result_text("ice"), c.ice);
  }
}

// With prior one the diagonal stays 1, so the first decomposition is the one components makes, and
// the eigenvalues must match exactly.
TEST(PrincipalFactorsTest, FirstEigenvaluesWithPriorOneAreThoseOfComponents) {
  extraction_fixture factors;
  factors.write_association("cor", two_factor_six);
  settings().prior_estimate = '1';
  ASSERT_EQ(factors.run(extract_principal_factors), 0);
  matrix first = factors.result("iev");

  extraction_fixture components;
  components.write_association("cor", two_factor_six);
  ASSERT_EQ(components.run(extract_components), 0);
  matrix table = components.result("cev");
  ASSERT_EQ(first.ncols(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(first.at(0, i), table.at(0, i)) << i;
  // iev labels a column for every variable, not only for the kept factors.
  EXPECT_EQ(first.getcollab(5), "Factor6");
}

TEST(PrincipalFactorsTest, ConvergenceLine) {
  struct convergence_case {
    const char* title;
    int max_iterations;
    const char* line;
    const char* final_estimates;
  };
  // Traced from pair_06: the first pass leaves h = 0.8. After 14 iterations h = 0.6 + 0.2 / 2^14 =
  // 0.600012, and its last change still exceeds 0.00001. The 15th change is the first that is
  // small enough.
  const std::vector<convergence_case> cases = {
      {"no iteration: the first pass stays", 0,
       "Iterative communality estimation did not converge at 0 iterations\n",
       "1 2 \r\nv1 v2 \r\nr1 0.8 0.8 \r\n"},
      {"limit reached", 14, "Iterative communality estimation did not converge at 14 iterations\n",
       "1 2 \r\nv1 v2 \r\nr1 0.600012 0.600012 \r\n"},
      // Settling on exactly the last allowed iteration counts as converged.
      {"converged on the last iteration", 15,
       "Iterative communality estimation converged after 15 iterations.\n",
       "1 2 \r\nv1 v2 \r\nr1 0.600006 0.600006 \r\n"},
      {"converged", 100, "Iterative communality estimation converged after 15 iterations.\n",
       "1 2 \r\nv1 v2 \r\nr1 0.600006 0.600006 \r\n"},
  };
  for (const convergence_case& c : cases) {
    SCOPED_TRACE(c.title);
    extraction_fixture fixture;
    fixture.write_association("cor", pair_06);
    settings().prior_estimate = '1';
    settings().max_iterations = c.max_iterations;
    ASSERT_EQ(fixture.run(extract_principal_factors), 0);
    EXPECT_EQ(first_line(fixture.console_text()), c.line);
    EXPECT_EQ(fixture.result_text("fce"), c.final_estimates);
    // Of the eigenvalues 1.6 and 0.4, only the first is kept in every case.
    EXPECT_EQ(settings().max_factors, 1);
  }
}

TEST(PrincipalFactorsTest, TranscriptAndReferenceTotal) {
  extraction_fixture fixture;
  fixture.write_association("cor", pair_06);
  settings().prior_estimate = '1';
  // With no iteration, the final communalities are the first pass's 0.8 for each variable, which
  // sum to the 1.6 in the note.
  settings().max_iterations = 0;
  ASSERT_EQ(fixture.run(extract_principal_factors), 0);
  // The percentages refer to the sum of the final communalities (1.6), and
  // the cumulative prints with 3 significant digits.
  EXPECT_EQ(fixture.console_text(),
            "Iterative communality estimation did not converge at 0 iterations\n"
            "Factor extraction complete.\n"
            "Note: Trace = 1.6 with 100% of the total trace extracted by 1 factor.\n");
  EXPECT_EQ(con().precision(), 3);
  // iev holds 1.6 and 0.4 from the matrix with ones on the diagonal. cev divides by the
  // communality total 1.6, so 0.4 / 1.6 = 25% and the cumulative climbs past 100 to 125.
  EXPECT_EQ(fixture.result_text("iev"), "1 2 \r\nFactor1 Factor2 \r\nr1 1.6 0.4 \r\n");
  EXPECT_EQ(fixture.result_text("uel"), "1 1 \r\nFactor1 \r\nr1 1.6 \r\n");
  EXPECT_EQ(fixture.result_text("uet"), "1 1 \r\nFactor1 \r\nr1 100 \r\n");
  EXPECT_EQ(fixture.result_text("cev"),
            "4 2 \r\n"
            "Factor1 Factor2 \r\n"
            "Eigenvalue 1.6 0.4 \r\n"
            "Difference 1.2 0 \r\n"
            "%Trace 100 25 \r\n"
            "Cumulative 100 125 \r\n");
}

TEST(PrincipalFactorsTest, IteratedCommunalitiesAreAFixedPoint) {
  extraction_fixture fixture;
  fixture.write_association("cor", two_factor_six);
  ASSERT_EQ(fixture.run(extract_principal_factors), 0);
  // The note's trace is 2 * (0.65 + 0.53 + 0.5625), about 3.485, shown as 3.48 at three digits.
  EXPECT_EQ(fixture.console_text(),
            "Iterative communality estimation converged after 21 iterations.\n"
            "Factor extraction complete.\n"
            "Note: Trace = 3.48 with 100% of the total trace extracted by 2 factors.\n");

  // Put the final communalities on the diagonal of the correlations: the
  // written loadings must be eigenvectors of that matrix with the written
  // eigenvalues, and their squares must give the communalities back.
  matrix loadings = fixture.result("uev");
  matrix eigenvalues = fixture.result("uel");
  matrix communalities = fixture.result("fce");
  ASSERT_EQ(loadings.ncols(), 2);
  for (int f = 0; f < 2; ++f) {
    for (int i = 0; i < 6; ++i) {
      double product = 0.0;
      for (int j = 0; j < 6; ++j) {
        // The diagonal takes the final communality, while the correlations stay off the diagonal.
        double entry = i == j ? communalities.at(0, i) : two_factor_six[i][j];
        product += entry * loadings.at(j, f);
      }
      // The tolerance allows for communalities that stop once a change is at most 0.00001.
      EXPECT_NEAR(product, eigenvalues.at(0, f) * loadings.at(i, f), 1e-4) << "factor " << f << " row " << i;
    }
  }
  const double expected[] = {0.65, 0.53, 0.5625, 0.65, 0.53, 0.5625};
  for (int i = 0; i < 6; ++i) {
    double squares = loadings.at(i, 0) * loadings.at(i, 0) + loadings.at(i, 1) * loadings.at(i, 1);
    EXPECT_NEAR(squares, communalities.at(0, i), 2e-5) << i;
    // The fixed point recovers the squared loadings used to build the matrix, such as 0.8 * 0.8 +
    // 0.1 * 0.1 = 0.65 for v1.
    EXPECT_NEAR(communalities.at(0, i), expected[i], 1e-4) << i;
  }
}

TEST(PrincipalFactorsTest, RetainedCountFallsBetweenIterations) {
  // The first decomposition keeps two factors (2.1 and 0.9 reach 0.6); with
  // communalities on the diagonal the second eigenvalue drops below 0.6.
  extraction_fixture fixture;
  fixture.write_association("cor",
                            {{1, 0.5, 0.3, 0.3}, {0.5, 1, 0.3, 0.3}, {0.3, 0.3, 1, 0.5}, {0.3, 0.3, 0.5, 1}});
  settings().prior_estimate = '1';
  settings().min_eigenvalue = 0.6;
  ASSERT_EQ(fixture.run(extract_principal_factors), 0);
  // The count from the last decomposition is what stays. iev and cev still show all four
  // eigenvalues, while the solution files show one factor.
  EXPECT_EQ(settings().max_factors, 1);
  EXPECT_EQ(fixture.result("iev").ncols(), 4);
  EXPECT_EQ(fixture.result("uev").ncols(), 1);
  EXPECT_EQ(fixture.result("uel").ncols(), 1);
  EXPECT_EQ(fixture.result("uet").ncols(), 1);
  EXPECT_EQ(fixture.result("cev").ncols(), 4);
  EXPECT_EQ(first_line(fixture.console_text()),
            "Iterative communality estimation converged after 10 iterations.\n");
}

// Prior 'C' puts 0.9 on each diagonal entry. One iteration pushes v1's communality to 1.081, which
// allow_heywood resets to 1 with a warning instead of a fatal error.
TEST(PrincipalFactorsTest, HeywoodCaseResetWhenAllowed) {
  extraction_fixture fixture;
  fixture.write_association("cor", heywood_three);
  settings().prior_estimate = 'C';
  settings().max_iterations = 1;
  settings().allow_heywood = true;
  ASSERT_EQ(fixture.run(extract_principal_factors), 0);
  // The warning's 4 digits stay for the reference total; the cumulative
  // goes back to 3.
  EXPECT_EQ(fixture.console_text(),
            "Warning, communality > 1.0, variable v1, 1.081, reset to 1.0\n"
            "Iterative communality estimation did not converge at 1 iterations\n"
            "Factor extraction complete.\n"
            "Note: Trace = 2.307 with 103% of the total trace extracted by 1 factor.\n");
  // fce holds the reset 1, and the total 1 + 2 * 0.653282 = 2.306564 is the 2.307 in the note.
  EXPECT_EQ(fixture.result_text("fce"), "1 3 \r\nv1 v2 v3 \r\nr1 1 0.653282 0.653282 \r\n");
}

TEST(PrincipalFactorsTest, HeywoodCaseFatalOtherwise) {
  extraction_fixture fixture;
  fixture.write_association("cor", heywood_three);
  settings().prior_estimate = 'C';
  // Without allow_heywood the same communality ends the run, and the variable's name appears
  // upper-cased as V1.
  EXPECT_EQ(fixture.run(extract_principal_factors), 1);
  EXPECT_EQ(fixture.console_text(), "\n<<**** FATAL ERROR ****>>\nEXTRACT: COMMUNALITY > 1.0, VARIABLE V1\n");
  // The prior and first-eigenvalue files are written before the iteration starts, so they survive
  // the failure. fce and the solution files do not.
  EXPECT_TRUE(fixture.dir.exists("T.ice"));
  EXPECT_TRUE(fixture.dir.exists("T.iev"));
  EXPECT_FALSE(fixture.dir.exists("T.fce"));
  EXPECT_FALSE(fixture.dir.exists("T.uev"));
}

TEST(PrincipalFactorsTest, ZeroCommunalitiesConvergeAtOnce) {
  // Uncorrelated variables have squared multiple correlations of 0: every
  // eigenvalue is 0, kept with a minimum of 0, and the reference total is 0.
  extraction_fixture fixture;
  fixture.write_association("cor", {{1, 0}, {0, 1}});
  settings().min_eigenvalue = 0.0;
  // Communalities that start at 0 stay at 0, so the first iteration already shows no change.
  ASSERT_EQ(fixture.run(extract_principal_factors), 0);
  EXPECT_EQ(fixture.console_text(),
            "Iterative communality estimation converged after 1 iterations.\n"
            "Factor extraction complete.\n"
            "Note: Trace = 0 with 0% of the total trace extracted by 2 factors.\n");
  // With every eigenvalue 0, the plot file is still as long as a full grid.
  EXPECT_EQ(fixture.result_text("plt").size(), 1794u);
}

// No prior is set, as in the uncorrelated case. Correlations of 1 make the matrix singular, and
// the run ends on the matrix error before the prior file is written.
TEST(PrincipalFactorsTest, SingularCorrelationsEndTheRunBeforeAnyFile) {
  extraction_fixture fixture;
  fixture.write_association("cor", {{1, 1}, {1, 1}});
  EXPECT_EQ(fixture.run(extract_principal_factors), 1);
  EXPECT_EQ(fixture.console_text(), "Matrix: SINGULAR MATRIX \n");
  EXPECT_FALSE(fixture.dir.exists("T.ice"));
}

}  // namespace
}  // namespace tarvona
