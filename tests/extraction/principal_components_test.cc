/*
 * Runs extract_components on correlation or image covariance files written through the fixture and
 * checks what it leaves behind: the retained count in settings().max_factors, the console note on
 * the trace, the stream precision, and each result file. The diagonal input makes every expected
 * file traceable by hand. The loadings are square roots of eigenvalues, uel and uet hold the kept
 * eigenvalues and their percentages, cev holds the full table and plt holds the scree plot.
 * Further tests cover reproduction of a full correlation matrix, image factoring, a zero trace,
 * and failures that leave no files.
 */
#include "extraction/principal_components.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "run/console.h"
#include "run/run_settings.h"
#include "extraction/scree_plot.h"
#include "extraction_fixture.h"

namespace tarvona {
namespace {

using testing::extraction_fixture;
using testing::row_of;

// A diagonal matrix is already decomposed: the eigenvalues are its diagonal,
// the eigenvectors the unit vectors, so every file can be written out by hand.
const std::vector<std::vector<double>> diagonal_six = {{2.8, 0, 0, 0, 0, 0}, {0, 1.3, 0, 0, 0, 0},
                                                       {0, 0, 1.0, 0, 0, 0}, {0, 0, 0, 0.5, 0, 0},
                                                       {0, 0, 0, 0, 0.3, 0}, {0, 0, 0, 0, 0, 0.1}};

// Four variables in two correlated pairs.
const std::vector<std::vector<double>> four_variables = {
    {1.0, 0.6, 0.3, 0.2}, {0.6, 1.0, 0.25, 0.1}, {0.3, 0.25, 1.0, 0.5}, {0.2, 0.1, 0.5, 1.0}};

// Three eigenvalues (2.8, 1.3, 1.0) are kept here. Each loading is the square root of its
// eigenvalue on a unit vector, so v1 gets sqrt(2.8) = 1.67332 and v2 gets sqrt(1.3) = 1.14018.
TEST(PrincipalComponentsTest, WritesTheUnrotatedSolution) {
  extraction_fixture fixture;
  fixture.write_association("cor", diagonal_six);
  ASSERT_EQ(fixture.run(extract_components), 0);

  EXPECT_EQ(settings().max_factors, 3);
  EXPECT_EQ(fixture.console_text(),
            "Factor extraction complete.\n"
            "Note: Trace = 6 with 85% of the total trace extracted by 3 factors.\n");
  // The note prints with two significant digits, as in (2.8 + 1.3 + 1.0) / 6 = 85%, and the
  // console keeps that precision after the call.
  EXPECT_EQ(con().precision(), 2);
  EXPECT_EQ(fixture.result_text("uev"),
            "6 3 \r\n"
            "Factor1 Factor2 Factor3 \r\n"
            "v1 1.67332 0 0 \r\n"
            "v2 0 1.14018 0 \r\n"
            "v3 0 0 1 \r\n"
            "v4 0 0 0 \r\n"
            "v5 0 0 0 \r\n"
            "v6 0 0 0 \r\n");
  // Rows of zeros join the first factor's group after its positive loading;
  // the order among them is the one the pattern sort's quicksort leaves.
  EXPECT_EQ(fixture.result_text("uvs"),
            "6 3 \r\n"
            "Factor1 Factor2 Factor3 \r\n"
            "\xF6"
            "1 1.67332 0 0 \r\n"
            "v4 0 0 0 \r\n"
            "v6 0 0 0 \r\n"
            "v5 0 0 0 \r\n"
            "\xF6"
            "2 0 1.14018 0 \r\n"
            "\xF6"
            "3 0 0 1 \r\n");
  EXPECT_EQ(fixture.result_text("uel"), "1 3 \r\nFactor1 Factor2 Factor3 \r\nr1 2.8 1.3 1 \r\n");
  // %Trace is each kept eigenvalue over the trace 6, for example 2.8 / 6 = 46.6667.
  EXPECT_EQ(fixture.result_text("uet"),
            "1 3 \r\nFactor1 Factor2 Factor3 \r\nr1 46.6667 21.6667 16.6667 \r\n");
  // cev covers all six eigenvalues whatever the kept count. Difference is each eigenvalue minus
  // the next, as in 2.8 - 1.3 = 1.5, and the last one is 0.
  EXPECT_EQ(fixture.result_text("cev"),
            "4 6 \r\n"
            "Factor1 Factor2 Factor3 Factor4 Factor5 Factor6 \r\n"
            "Eigenvalue 2.8 1.3 1 0.5 0.3 0.1 \r\n"
            "Difference 1.5 0.3 0.5 0.2 0.2 0 \r\n"
            "%Trace 46.6667 21.6667 16.6667 8.33333 5 1.66667 \r\n"
            "Cumulative 46.6667 68.3333 85 93.3333 98.3333 100 \r\n");
  // The scree plot draws all six eigenvalues, not only the three kept.
  EXPECT_EQ(fixture.result_text("plt"), plot_scree(row_of({2.8, 1.3, 1.0, 0.5, 0.3, 0.1}), 6).text());
}

TEST(PrincipalComponentsTest, RetentionAndTheNoteLine) {
  struct note_case {
    const char* title;
    int max_factors;
    double min_eigenvalue;
    int kept;
    const char* note;
  };
  // Traced percentages: (2.8 + 1.3) / 6 = 68.3 prints as 68, and 2.8 / 6 = 46.7 prints as 47. 6 /
  // 6 = 100 needs three digits, so two significant digits give 1e+02.
  const std::vector<note_case> cases = {
      {"the factor limit wins", 2, 1.0, 2,
       "Note: Trace = 6 with 68% of the total trace extracted by 2 factors.\n"},
      {"one factor", -1, 2.0, 1, "Note: Trace = 6 with 47% of the total trace extracted by 1 factor.\n"},
      {"all factors: 100 at two digits", 6, 0.0, 6,
       "Note: Trace = 6 with 1e+02% of the total trace extracted by 6 factors.\n"},
  };
  for (const note_case& c : cases) {
    SCOPED_TRACE(c.title);
    extraction_fixture fixture;
    fixture.write_association("cor", diagonal_six);
    settings().max_factors = c.max_factors;
    settings().min_eigenvalue = c.min_eigenvalue;
    ASSERT_EQ(fixture.run(extract_components), 0);
    EXPECT_EQ(settings().max_factors, c.kept);
    EXPECT_EQ(fixture.console_text(), std::string("Factor extraction complete.\n") + c.note);
    // uev and uel follow the kept count, while cev keeps all six columns in every case.
    EXPECT_EQ(fixture.result("uev").ncols(), c.kept);
    EXPECT_EQ(fixture.result("uel").ncols(), c.kept);
    EXPECT_EQ(fixture.result("cev").ncols(), 6);
  }
}

// All four factors are kept with a minimum of 0, so the loadings form a full decomposition of the
// matrix.
TEST(PrincipalComponentsTest, LoadingsReproduceTheCorrelations) {
  extraction_fixture fixture;
  fixture.write_association("cor", four_variables);
  settings().max_factors = 4;
  settings().min_eigenvalue = 0.0;
  ASSERT_EQ(fixture.run(extract_components), 0);
  matrix loadings = fixture.result("uev");
  matrix eigenvalues = fixture.result("uel");
  ASSERT_EQ(loadings.ncols(), 4);
  // With every factor kept, L * L' is the correlation matrix, and each
  // column's squares sum to its eigenvalue; the eigenvalues descend.
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      double product = 0.0;
      for (int f = 0; f < 4; ++f) product += loadings.at(i, f) * loadings.at(j, f);
      EXPECT_NEAR(product, four_variables[i][j], 2e-5) << i << "," << j;
    }
  }
  // The eigenvalues of a correlation matrix sum to its trace, here the four ones on the diagonal.
  double sum = 0.0;
  for (int f = 0; f < 4; ++f) {
    double squares = 0.0;
    for (int i = 0; i < 4; ++i) squares += loadings.at(i, f) * loadings.at(i, f);
    EXPECT_NEAR(squares, eigenvalues.at(0, f), 2e-5);
    if (f > 0) {
      EXPECT_GT(eigenvalues.at(0, f - 1), eigenvalues.at(0, f));
    }
    sum += eigenvalues.at(0, f);
  }
  EXPECT_NEAR(sum, 4.0, 1e-5);
  // Row labels follow the variable order, so the third row is v3.
  EXPECT_EQ(loadings.getrowlab(2), "v3");
}

// analysis_type 'I' makes the extraction read T.cov. Its trace is 0.8 + 0.4 = 1.2, and both
// eigenvalues reach the minimum 0.3, so 100% prints as 1e+02 at two digits.
TEST(PrincipalComponentsTest, ImageFactoringReadsTheImageCovariance) {
  extraction_fixture fixture;
  fixture.write_association("cov", {{0.8, 0}, {0, 0.4}});
  settings().analysis_type = 'I';
  settings().min_eigenvalue = 0.3;
  ASSERT_EQ(fixture.run(extract_components), 0);
  EXPECT_EQ(fixture.console_text(),
            "Factor extraction complete.\n"
            "Note: Trace = 1.2 with 1e+02% of the total trace extracted by 2 factors.\n");

  // A second fixture with only T.cor shows that the image path does not fall back to the
  // correlations: the run ends with 1 on the missing T.COV.
  extraction_fixture without_cov;
  without_cov.write_association("cor", {{1, 0}, {0, 1}});
  settings().analysis_type = 'I';
  EXPECT_EQ(without_cov.run(extract_components), 1);
  EXPECT_EQ(without_cov.console_text(), "Matrix: CANNOT OPEN MATRIX FILE T.COV\n");
}

// An all-zero image covariance has trace 0. The percentages come out as 0, and the plot file still
// holds a whole grid.
TEST(PrincipalComponentsTest, ZeroTraceGivesZeroPercentages) {
  extraction_fixture fixture;
  fixture.write_association("cov", {{0, 0}, {0, 0}});
  settings().analysis_type = 'I';
  settings().min_eigenvalue = 0.0;
  ASSERT_EQ(fixture.run(extract_components), 0);
  EXPECT_EQ(fixture.console_text(),
            "Factor extraction complete.\n"
            "Note: Trace = 0 with 0% of the total trace extracted by 2 factors.\n");
  EXPECT_EQ(fixture.result_text("uet"), "1 2 \r\nFactor1 Factor2 \r\nr1 0 0 \r\n");
  EXPECT_EQ(fixture.result_text("plt").size(), 1794u);
}

TEST(PrincipalComponentsTest, FailuresLeaveNoSolutionFiles) {
  struct failure_case {
    const char* title;
    std::string file;
    double min_eigenvalue;
    const char* console;
  };
  // The first matrix has eigenvalues 1.5 and 0.5, both below the minimum 2.0. The second has a
  // header of 2 rows by 3 columns.
  const std::vector<failure_case> cases = {
      {"no factor reaches the minimum", "2 2 \r\nv1 v2 \r\nv1 1 0.5 \r\nv2 0.5 1 \r\n", 2.0,
       "\n<<**** FATAL ERROR ****>>\nEXTRACT: NO FACTORS \n"},
      {"a matrix that is not square", "2 3 \r\nv1 v2 v3 \r\nv1 1 0 0 \r\nv2 0 1 0 \r\n", 1.0,
       "\n<<**** FATAL ERROR ****>>\nEXTRACT: MATRIX IS NOT SQUARE T.COR\n"},
  };
  for (const failure_case& c : cases) {
    SCOPED_TRACE(c.title);
    extraction_fixture fixture;
    // dir.write puts the raw text in place, so a malformed header can be given.
    fixture.dir.write("T.cor", c.file);
    settings().min_eigenvalue = c.min_eigenvalue;
    EXPECT_EQ(fixture.run(extract_components), 1);
    EXPECT_EQ(fixture.console_text(), c.console);
    // Neither failure leaves the loadings file or the scree plot behind.
    EXPECT_FALSE(fixture.dir.exists("T.uev"));
    EXPECT_FALSE(fixture.dir.exists("T.plt"));
  }
}

}  // namespace
}  // namespace tarvona
