/*
 * Checks plot_scree against hand-drawn grids. plot_scree draws eigenvalues into a grid of
 * plot_rows rows by plot_columns columns and returns it as one string without line ends. The top
 * tick is the largest eigenvalue rounded up, a dashed line marks 1.0, and the horizontal spacing
 * comes from scree_x_scale according to the factor count. Further tests keep an absurd value
 * inside the grid and check write_scree_plot's file and its fatal open and write errors.
 */
#include "extraction/scree_plot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "run/run_settings.h"
#include "extraction_fixture.h"

namespace tarvona {
namespace {

using testing::extraction_fixture;
using testing::row_of;

// Rows from the top, trailing blanks left out; padded to the full width here.
std::string grid_text(const std::vector<std::string>& rows) {
  // Each row must be no longer than plot_columns. Shorter rows get trailing blanks so the
  // concatenation matches the fixed grid.
  std::string text;
  for (const std::string& row : rows) text += row + std::string(plot_columns - row.size(), ' ');
  return text;
}

// 39 values run from 2.0 down to 2.0 - 38 * 0.04 = 0.48. Then come 5.5 as factor 40 and five
// values of 0.1, for 45 in all.
std::vector<double> forty_five_eigenvalues() {
  std::vector<double> values;
  for (int i = 0; i < 39; ++i) values.push_back(2.0 - i * 0.04);
  values.push_back(5.5);
  for (int i = 0; i < 5; ++i) values.push_back(0.1);
  return values;
}

struct plot_case {
  const char* title;
  std::vector<double> eigenvalues;
  std::vector<std::string> rows;
};

// Each point is the last digit of its factor number, placed xscale columns apart from the axis at
// column 7. With four factors xscale is 10, so factor 1 sits at column 17. Points overwrite the
// dashed 1.0 line and the bottom axis wherever they fall on them.
TEST(ScreePlotTest, DrawsEveryCell) {
  // In the 45-factor case, factor 40 lies beyond the 30 plotted, yet its 5.5 still sets the top at
  // 6.0. With ymax 1 the dashed line takes the top row, with ymax 31 it takes the axis row, and
  // with no positive value the scale falls back to ymax 1.
  const std::vector<plot_case> cases = {
      {"Four factors, ymax 3 from 2.8",
       {2.8, 1.3, 1.0, 0.5},
       {
           R"()",
           R"(    3.0+)",
           R"(       |)",
           R"(       |         1)",
           R"(       |)",
           R"(       |)",
           R"(       |)",
           R"(E      |)",
           R"(i      |)",
           R"(g      |)",
           R"(e      |)",
           R"(n      |)",
           R"(v      |)",
           R"(a      |                   2)",
           R"(l      |)",
           R"(u   1.0+-----------------------------3----------)",
           R"(e      |)",
           R"(       |)",
           R"(       |)",
           R"(       |                                       4)",
           R"(       |)",
           R"(       |)",
           R"(       +---------+---------+---------+---------+)",
           R"(                 1         2         3         4)",
           R"(                         Factor)",
           R"()",
       }},
      {"Twelve factors, ymax exactly 3.0",
       {3.0, 2.0, 1.5, 1.2, 1.0, 0.9, 0.7, 0.5, 0.4, 0.3, 0.2, 0.1},
       {
           R"()",
           R"(    3.0+   1)",
           R"(       |)",
           R"(       |)",
           R"(       |)",
           R"(       |)",
           R"(       |)",
           R"(E      |)",
           R"(i      |       2)",
           R"(g      |)",
           R"(e      |)",
           R"(n      |)",
           R"(v      |           3)",
           R"(a      |)",
           R"(l      |               4)",
           R"(u   1.0+-------------------5----------------------------)",
           R"(e      |                       6)",
           R"(       |)",
           R"(       |                           7)",
           R"(       |                               8)",
           R"(       |                                   9   0)",
           R"(       |                                           1)",
           R"(       +-------------------+-------------------+-------2)",
           R"(                           5                  10)",
           R"(                             Factor)",
           R"()",
       }},
      {"45 factors, only 30 plotted, ymax from factor 40",
       forty_five_eigenvalues(),
       {
           R"()",
           R"(    6.0+)",
           R"(       |)",
           R"(       |)",
           R"(       |)",
           R"(       |)",
           R"(       |)",
           R"(E      |)",
           R"(i      |)",
           R"(g      |)",
           R"(e      |)",
           R"(n      |)",
           R"(v      |)",
           R"(a      |)",
           R"(l      |)",
           R"(u      | 1)",
           R"(e      |   2 3 4 5 6 7 8)",
           R"(       |                 9 0 1 2 3 4 5)",
           R"(       |                               6 7 8 9 0 1 2)",
           R"(    1.0+---------------------------------------------3-4-5-6-7-8-9--)",
           R"(       |                                                           0)",
           R"(       |)",
           R"(       +-------------------+-------------------+-------------------+)",
           R"(                          10                  20                  30)",
           R"(                                   Factor)",
           R"()",
       }},
      {"ymax 1: top and unit tick share a row",
       {0.7, 0.4, 0.2},
       {
           R"()",
           R"(    1.0+------------------------------)",
           R"(       |)",
           R"(       |)",
           R"(       |)",
           R"(       |)",
           R"(       |)",
           R"(E      |)",
           R"(i      |         1)",
           R"(g      |)",
           R"(e      |)",
           R"(n      |)",
           R"(v      |)",
           R"(a      |)",
           R"(l      |                   2)",
           R"(u      |)",
           R"(e      |)",
           R"(       |)",
           R"(       |                             3)",
           R"(       |)",
           R"(       |)",
           R"(       |)",
           R"(       +---------+---------+---------+)",
           R"(                 1         2         3)",
           R"(                    Factor)",
           R"()",
       }},
      {"ymax 31: the unit line lies on the axis",
       {30.5, 1.2, 0.8, 0.5, 0.3, 0.2, 0.1},
       {
           R"()",
           R"(   31.0+)",
           R"(       |     1)",
           R"(       |)",
           R"(       |)",
           R"(       |)",
           R"(       |)",
           R"(E      |)",
           R"(i      |)",
           R"(g      |)",
           R"(e      |)",
           R"(n      |)",
           R"(v      |)",
           R"(a      |)",
           R"(l      |)",
           R"(u      |)",
           R"(e      |)",
           R"(       |)",
           R"(       |)",
           R"(       |)",
           R"(       |)",
           R"(       |)",
           R"(    1.0+-----+-----2-----3-----4-----5-----6-----7)",
           R"(             1     2     3     4     5     6     7)",
           R"(                          Factor)",
           R"()",
       }},
      {"A negative eigenvalue on the axis row",
       {2.5, 1.0, -0.3},
       {
           R"()",
           R"(    3.0+)",
           R"(       |)",
           R"(       |)",
           R"(       |)",
           R"(       |         1)",
           R"(       |)",
           R"(E      |)",
           R"(i      |)",
           R"(g      |)",
           R"(e      |)",
           R"(n      |)",
           R"(v      |)",
           R"(a      |)",
           R"(l      |)",
           R"(u   1.0+-------------------2----------)",
           R"(e      |)",
           R"(       |)",
           R"(       |)",
           R"(       |)",
           R"(       |)",
           R"(       |)",
           R"(       +---------+---------+---------3)",
           R"(                 1         2         3)",
           R"(                    Factor)",
           R"()",
       }},
      {"No positive eigenvalue: drawn on the scale of ymax 1",
       {0.0, 0.0},
       {
           R"()",
           R"(    1.0+--------------------)",
           R"(       |)",
           R"(       |)",
           R"(       |)",
           R"(       |)",
           R"(       |)",
           R"(E      |)",
           R"(i      |)",
           R"(g      |)",
           R"(e      |)",
           R"(n      |)",
           R"(v      |)",
           R"(a      |)",
           R"(l      |)",
           R"(u      |)",
           R"(e      |)",
           R"(       |)",
           R"(       |)",
           R"(       |)",
           R"(       |)",
           R"(       |)",
           R"(       +---------1---------2)",
           R"(                 1         2)",
           R"(               Factor)",
           R"()",
       }},
  };
  for (const plot_case& c : cases) {
    SCOPED_TRACE(c.title);
    // Guards the tables themselves, so that a case with a missing row fails here rather than only
    // as a text mismatch.
    ASSERT_EQ(c.rows.size(), static_cast<std::size_t>(plot_rows));
    matrix eigenvalues = row_of(c.eigenvalues);
    // The count passed is every column of the row, and plot_scree itself limits how many points it
    // draws.
    EXPECT_EQ(plot_scree(eigenvalues, eigenvalues.ncols()).text(), grid_text(c.rows));
  }
}

// Bands traced from the table: up to 5 factors take 10 columns each, 6 to 10 take 6, 11 to 15 take
// 4, 16 to 20 take 3 and 21 to 30 take 2. Ticks fall on every factor up to 10 factors, every 5th
// up to 15 and every 10th beyond that.
TEST(ScreePlotTest, HorizontalScaleByFactorCount) {
  struct scale_case {
    int count;
    double xscale;
    int xstep;
  };
  const std::vector<scale_case> cases = {{1, 10.0, 1},  {5, 10.0, 1}, {6, 6.0, 1},   {10, 6.0, 1},
                                         {11, 4.0, 5},  {15, 4.0, 5}, {16, 3.0, 10}, {20, 3.0, 10},
                                         {21, 2.0, 10}, {30, 2.0, 10}};
  for (const scale_case& c : cases) {
    scree_x_axis axis = scree_x_scale(c.count);
    EXPECT_EQ(axis.xscale, c.xscale) << c.count;
    EXPECT_EQ(axis.xstep, c.xstep) << c.count;
  }
}

TEST(ScreePlotTest, AbsurdEigenvalueStaysInsideTheGrid) {
  // ceil(1e300) does not fit an int; the label is cut at the left edge.
  std::string text = plot_scree(row_of({1e300, 2.0}), 2).text();
  ASSERT_EQ(text.size(), static_cast<std::size_t>(plot_rows * plot_columns));
  for (char c : text) EXPECT_TRUE(c >= ' ' && c <= '~');
  EXPECT_NE(text.find("83647.0+"), std::string::npos);
}

// write_scree_plot writes the same string that plot_scree returns, so the file has no newline at
// all and is as long as the grid.
TEST(ScreePlotTest, FileHoldsTheGridWithoutLineEnds) {
  extraction_fixture fixture;
  matrix eigenvalues = row_of({2.8, 1.3, 1.0, 0.5});
  ASSERT_EQ(fixture.run([&] { write_scree_plot(eigenvalues, 4); }), 0);
  std::string file = fixture.result_text("plt");
  EXPECT_EQ(file.size(), 1794u);
  EXPECT_EQ(file, plot_scree(eigenvalues, 4).text());
  EXPECT_EQ(file.find('\n'), std::string::npos);
}

TEST(ScreePlotTest, FileErrorsAreFatal) {
  extraction_fixture fixture;
  // A base name inside a directory that does not exist makes the open fail. The message gives the
  // file name upper-cased with the .PLT ending.
  settings().base_name = "missing/T";
  EXPECT_EQ(fixture.run([] { write_scree_plot(row_of({2.0}), 1); }), 1);
  EXPECT_EQ(fixture.console_text(),
            "\n<<**** FATAL ERROR ****>>\nEXTRACT: CANNOT OPEN SCREE PLOT FILE MISSING/T.PLT\n");
}

TEST(ScreePlotTest, FailedWriteIsFatal) {
  extraction_fixture fixture;
  // A full device accepts the open and fails the writes.
  ASSERT_EQ(symlink("/dev/full", fixture.dir.file("T.plt").c_str()), 0);
  // The open through the link succeeds, so the failure reported is the write's, naming T.PLT.
  EXPECT_EQ(fixture.run([] { write_scree_plot(row_of({2.0}), 1); }), 1);
  EXPECT_EQ(fixture.console_text(),
            "\n<<**** FATAL ERROR ****>>\nEXTRACT: ERROR WRITING SCREE PLOT FILE T.PLT\n");
}

}  // namespace
}  // namespace tarvona
