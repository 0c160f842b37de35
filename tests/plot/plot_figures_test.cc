// tarvona-plot end to end: real tarvona runs on the bundled survey, then the
// figures read back as PNG (size, ink, colours that must be there, nothing
// cut at the edges) and as SVG (well-formed XML).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "figure/canvas.h"
#include "figure/colour.h"
#include "figure/colour_scale.h"
#include "figure/png_probe.h"
#include "figure/style.h"
#include "plot/plot_run_test.h"

namespace tarvona::testing {
namespace {

// The figures a survey -S run yields, in the order tarvona-plot prints them.
const std::vector<std::string> all_figures = {"SURVEY-scree",        "SURVEY-pattern",
                                              "SURVEY-loadings-1-2", "SURVEY-loadings-1-3",
                                              "SURVEY-loadings-2-3", "SURVEY-scores"};

// Builds prefix, name, a dot and the extension for each name, the form in which the program prints
// each written file on its own line.
std::vector<std::string> with_extension(const std::vector<std::string>& names, const std::string& prefix,
                                        const std::string& extension) {
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back(prefix + name + "." + extension);
  return paths;
}

// Pixels whose colour is within `tolerance` of `colour` in every channel.
long pixels_near(const png_probe& image, const figure::rgb& colour, int tolerance = 2) {
  // The channels are compared byte by byte at shifts 0, 8 and 16 of the packed values; any higher
  // byte is ignored.
  const unsigned want = hex_of(colour);
  long count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const unsigned got = image.pixel(x, y);
      bool near = true;
      for (int shift : {0, 8, 16}) {
        near = near && std::abs(static_cast<int>((got >> shift) & 0xff) -
                                static_cast<int>((want >> shift) & 0xff)) <= tolerance;
      }
      // A bool adds 0 or 1.
      count += near;
    }
  }
  return count;
}

// The worked example of the guide, drawn once for all the tests below.
class PlotFiguresTest : public ::testing::Test {
 protected:
  // The survey run and the PNG drawing happen once for the whole suite, not once per test. Both
  // live on the heap so they outlast each test, and TearDownTestSuite frees them.
  static void SetUpTestSuite() {
    dir = new temp_dir;
    run_survey(*dir, {"survey", "-S"});
    png = new run_result(run_plot(*dir, {"survey", "--format", "png", "-o", "figures"}));
  }
  static void TearDownTestSuite() {
    delete png;
    delete dir;
  }
  // Path of a PNG figure in the shared output directory.
  static std::string figure(const std::string& name) { return dir->file("figures/" + name + ".png"); }
  static temp_dir* dir;
  static run_result* png;
};
// The static members are defined here and stay null until SetUpTestSuite runs.
temp_dir* PlotFiguresTest::dir = nullptr;
run_result* PlotFiguresTest::png = nullptr;

TEST_F(PlotFiguresTest, NamesEveryFigureItWrites) {
  EXPECT_EQ(png->exit_code, 0) << png->errors;
  EXPECT_EQ(png->errors, "");
  // The output names every figure, one per line, in all_figures order, and the error stream stays
  // empty.
  EXPECT_EQ(lines_of(png->output), with_extension(all_figures, "figures/", "png"));
}

TEST_F(PlotFiguresTest, FiguresHaveTheirSizeInkAndClearEdges) {
  // Sizes are given in points, and a PNG has png_pixels_per_point pixels per point. At a scale of
  // 2, a 480 by 340 point scree plot would be 960 by 680 pixels.
  const double scale = figure::canvas::png_pixels_per_point;
  const std::map<std::string, std::pair<int, int>> sizes = {
      {"SURVEY-scree", {480, 340}}, {"SURVEY-loadings-1-2", {440, 440}}, {"SURVEY-scores", {480, 400}}};
  for (const std::string& name : all_figures) {
    SCOPED_TRACE(name);
    const png_probe image(figure(name));
    ASSERT_TRUE(image.ok());
    if (sizes.count(name)) {
      EXPECT_EQ(image.width(), sizes.at(name).first * scale);
      EXPECT_EQ(image.height(), sizes.at(name).second * scale);
    }
    // More than one pixel in fifty must be inked, so a blank or nearly blank figure fails.
    EXPECT_GT(image.inked_pixels(), image.width() * image.height() / 50);
    // Nothing in the margin: no title, label or legend is cut at an edge.
    EXPECT_EQ(image.inked_pixels_in_margin(static_cast<int>(figure::style::margin * scale) - 2), 0);
  }
}

TEST_F(PlotFiguresTest, HeatMapCellsTakeTheColourOfTheirSign) {
  const png_probe image(figure("SURVEY-pattern"));
  ASSERT_TRUE(image.ok());
  // The survey's 12 variables in rows of 14 points.
  EXPECT_GT(image.height(), 12 * 14 * 2);
  // The test builds the same scale the figure must use, so a cell's colour can be predicted from
  // its loading. The checks below expect red for positive loadings and blue for negative ones.
  const figure::diverging_scale scale(1.0);
  // SLEEP on the rotated Factor2 loads 0.851049, BOSS on Factor1 -0.726634
  // (SURVEY.rvs): a deep red cell and a blue one, each about 80 by 28 pixels
  // less its printed number.
  struct cell {
    double loading;
    bool red;
  };
  for (const cell& c : {cell{0.851049, true}, cell{-0.726634, false}}) {
    const figure::rgb colour = scale(c.loading);
    EXPECT_EQ(colour.red > colour.blue, c.red);
    // More than 1500 pixels within 2 per channel of the expected colour show the cell was filled;
    // an 80 by 28 pixel cell has 2240.
    EXPECT_GT(pixels_near(image, colour), 1500) << c.loading;
  }
}

TEST_F(PlotFiguresTest, ScreeMarksRetainedFactorsApart) {
  const png_probe image(figure("SURVEY-scree"));
  const figure::rgb retained = figure::category_colour(0);
  // Factors not retained use the retained colour mixed with white at 0.7.
  const figure::rgb dropped = figure::mix(retained, figure::colours::white, 0.7);
  // Three retained markers (and the legend's), nine paler ones.
  EXPECT_GT(pixels_near(image, retained), 300);
  // The nine dropped markers need more than 60 such pixels each.
  EXPECT_GT(pixels_near(image, dropped), 9 * 60);
  EXPECT_GT(pixels_near(image, figure::category_colour(1)), 12 * 20);  // cumulative percentages
}

TEST_F(PlotFiguresTest, SvgFiguresAreWellFormedAndTheSameEveryTime) {
  // Without --format the figures are SVG, written here into svg/.
  const run_result first = run_plot(*dir, {"survey", "-o", "svg"});
  ASSERT_EQ(first.exit_code, 0) << first.errors;
  const std::vector<std::string> files = with_extension(all_figures, "svg/", "svg");
  EXPECT_EQ(lines_of(first.output), files);
  // A short Python script parses each file with xml.dom.minidom and prints its root tag. A
  // malformed file raises an error and the script exits non-zero.
  dir->write("check.py",
             "import sys, xml.dom.minidom\n"
             "for name in sys.argv[1:]:\n"
             "    print(xml.dom.minidom.parse(name).documentElement.tagName)\n");
  std::vector<std::string> arguments = {"check.py"};
  arguments.insert(arguments.end(), files.begin(), files.end());
  const run_result checked = run_binary("/usr/bin/python3", *dir, arguments);
  EXPECT_EQ(checked.exit_code, 0) << checked.errors;
  // Six files, each with svg as its root element.
  EXPECT_EQ(checked.output, "svg\nsvg\nsvg\nsvg\nsvg\nsvg\n");

  std::vector<std::string> before;
  for (const std::string& file : files) before.push_back(dir->read(file));
  // A second run over the same output must write byte-identical files.
  ASSERT_EQ(run_plot(*dir, {"survey", "-o", "svg"}).exit_code, 0);
  for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(dir->read(files[i]), before[i]) << files[i];
}

TEST_F(PlotFiguresTest, PdfFigures) {
  // The data file name with its extension, the format in capitals and two factors still find the
  // survey's files. With two factors only the 1-2 loading plot is drawn.
  const run_result pdf = run_plot(*dir, {"SURVEY.dat", "--format", "PDF", "--factors", "2", "-o", "pdf"});
  ASSERT_EQ(pdf.exit_code, 0) << pdf.errors;
  EXPECT_EQ(lines_of(pdf.output),
            with_extension({"SURVEY-scree", "SURVEY-pattern", "SURVEY-loadings-1-2", "SURVEY-scores"}, "pdf/",
                           "pdf"));
  // Each PDF file starts with %PDF-.
  EXPECT_EQ(dir->read("pdf/SURVEY-scree.pdf").substr(0, 5), "%PDF-");
}

// Each result file left out takes its figures with it, and only those.
TEST(PlotMissingFilesTest, MissingFileSkipsItsFigures) {
  struct skip_case {
    std::vector<std::string> removed;
    std::vector<std::string> figures;
  };
  // Removing SURVEY.cev drops only the scree plot, and removing SURVEY.rsc only the scores plot.
  const skip_case cases[] = {
      {{"SURVEY.cev"},
       {"SURVEY-pattern", "SURVEY-loadings-1-2", "SURVEY-loadings-1-3", "SURVEY-loadings-2-3",
        "SURVEY-scores"}},
      {{"SURVEY.rsc"},
       {"SURVEY-scree", "SURVEY-pattern", "SURVEY-loadings-1-2", "SURVEY-loadings-1-3",
        "SURVEY-loadings-2-3"}},
      // Without the rotated pattern the unrotated solution is drawn, scores included.
      {{"SURVEY.rev", "SURVEY.rvs"}, all_figures},
      // Without any pattern the run cannot be told rotated: unrotated scores.
      {{"SURVEY.uev", "SURVEY.rev"}, {"SURVEY-scree", "SURVEY-scores"}},
      {{"SURVEY.uev", "SURVEY.rev", "SURVEY.usc"}, {"SURVEY-scree"}},
  };
  // The survey is run once, and each case works on a fresh copy of its files so that one case's
  // removals do not carry over.
  temp_dir source;
  run_survey(source, {"survey", "-S"});
  for (const skip_case& c : cases) {
    temp_dir dir;
    for (const auto& entry : std::filesystem::directory_iterator(source.path())) {
      std::filesystem::copy_file(entry.path(), dir.file(entry.path().filename().string()));
    }
    for (const std::string& name : c.removed) std::filesystem::remove(dir.file(name));
    const run_result plot = run_plot(dir, {"survey"});
    SCOPED_TRACE(c.removed.front());
    EXPECT_EQ(plot.exit_code, 0) << plot.errors;
    EXPECT_EQ(plot.errors, "");
    EXPECT_EQ(lines_of(plot.output), with_extension(c.figures, "", "svg"));
  }
}

TEST(PlotErrorsTest, DamagedFilesEndWithTheirName) {
  temp_dir source;
  run_survey(source, {"survey", "-S"});
  struct damage_case {
    std::string file;
    std::string content;  // replaces the file
    std::string message;
    std::vector<std::string> figures_before;
  };
  // The original files are read once to build cut-down copies of them.
  const std::string uev = source.read("SURVEY.uev");
  const std::string rsc = source.read("SURVEY.rsc");
  // Cases: half a matrix file, an eigenvalue table of the wrong shape, a score file cut before its
  // last observation R300 or holding only a count, and a damaged membership file.
  const damage_case cases[] = {
      {"SURVEY.uev",
       uev.substr(0, uev.size() / 2),
       "tarvona-plot: SURVEY.uev is not a readable matrix file\n",
       {}},
      {"SURVEY.cev",
       "2 2 \r\na b \r\nx 1 2 \r\ny 3 4 \r\n",
       "tarvona-plot: SURVEY.cev does not hold an eigenvalue table (4 rows of eigenvalue, difference, "
       "percentage "
       "and cumulative percentage expected)\n",
       {}},
      {"SURVEY.rsc",
       rsc.substr(0, rsc.rfind("R300")),
       "tarvona-plot: SURVEY.rsc is not a readable score file: it ends at observation 300 of 300\n",
       {"SURVEY-scree", "SURVEY-pattern", "SURVEY-loadings-1-2", "SURVEY-loadings-1-3",
        "SURVEY-loadings-2-3"}},
      {"SURVEY.rsc",
       "300",
       "tarvona-plot: SURVEY.rsc is not a readable score file: it ends before its header\n",
       {"SURVEY-scree", "SURVEY-pattern", "SURVEY-loadings-1-2", "SURVEY-loadings-1-3",
        "SURVEY-loadings-2-3"}},
      // Only Q-type runs classify: an R-type plot does not read the membership file.
      {"membership.dat", "3 1 \r\nURClass \r\n", "", all_figures},
  };
  for (const damage_case& c : cases) {
    SCOPED_TRACE(c.file);
    temp_dir dir;
    for (const auto& entry : std::filesystem::directory_iterator(source.path())) {
      std::filesystem::copy_file(entry.path(), dir.file(entry.path().filename().string()));
    }
    dir.write(c.file, c.content);
    const run_result plot = run_plot(dir, {"survey"});
    // A damaged file ends the run with exit code 1 and exactly its one message. With no message,
    // the run must succeed.
    EXPECT_EQ(plot.exit_code, c.message.empty() ? 0 : 1);
    EXPECT_EQ(plot.errors, c.message);
    // The figures listed before the error are still reported. For the score file these are all but
    // the scores plot, so that file is read only after they are drawn.
    EXPECT_EQ(lines_of(plot.output), with_extension(c.figures_before, "", "svg"));
  }
}

TEST(PlotErrorsTest, UsageAndEnvironmentErrors) {
  temp_dir dir;
  struct error_case {
    std::vector<std::string> arguments;
    int exit_code;
    std::string message;
  };
  const std::string hint = "Try 'tarvona-plot --help' for more information.\n";
  // The first five cases are usage errors, which exit with 2 and the help hint. The last, run in
  // an empty directory, is a run error: exit 1 and no hint.
  const error_case cases[] = {
      {{}, 2, "tarvona-plot: DATASET is required\n" + hint},
      {{"survey", "--format", "gif"}, 2, "tarvona-plot: --format: gif not in {svg,png,pdf}\n" + hint},
      {{"survey", "--factors", "1"}, 2, "tarvona-plot: --factors: Value 1 not in range 2 to 1000\n" + hint},
      {{"survey", "extra"}, 2, "tarvona-plot: The following argument was not expected: extra\n" + hint},
      {{"./survey"}, 2, "tarvona-plot: the data set name \"./survey\" is empty before its first dot\n" + hint},
      {{"survey"},
       1,
       "tarvona-plot: found no result files of SURVEY to draw (SURVEY.cev, SURVEY.uev and SURVEY.usc are "
       "missing)\n"},
  };
  for (const error_case& c : cases) {
    const run_result plot = run_plot(dir, c.arguments);
    EXPECT_EQ(plot.exit_code, c.exit_code);
    EXPECT_EQ(plot.errors, c.message);
    // No case writes anything to the output stream.
    EXPECT_EQ(plot.output, "");
  }
  run_survey(dir, {"survey"});
  dir.write("file", "");
  // With the survey's files in place, an output directory below a plain file cannot be created.
  const run_result plot = run_plot(dir, {"survey", "-o", "file/figures"});
  EXPECT_EQ(plot.exit_code, 1);
  EXPECT_EQ(plot.errors, "tarvona-plot: cannot create the directory file/figures: Not a directory\n");
  const run_result help = run_plot(dir, {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.output.find("Usage: tarvona-plot [OPTIONS] DATASET"), std::string::npos);
  // Every help line fits in 80 columns.
  for (const std::string& line : lines_of(help.output)) EXPECT_LE(line.size(), 80u) << line;
}

// A Q-type run with classification: its files are qdata.*, and the loading
// plots (whose points are the classified observations) are coloured by class.
TEST(PlotQTypeTest, ClassesColourTheLoadingPlots) {
  temp_dir dir;
  run_survey(dir, {"survey", "-A"});
  // Without --q-type the plot looks only for SURVEY files, and its message points to the flag.
  const run_result without = run_plot(dir, {"survey"});
  EXPECT_EQ(without.exit_code, 1);
  EXPECT_EQ(
      without.errors,
      "tarvona-plot: found no result files of SURVEY to draw (SURVEY.cev, SURVEY.uev and SURVEY.usc are "
      "missing); for the files of a Q-type run, add --q-type\n");
  const run_result plot = run_plot(dir, {"survey", "--q-type", "--format", "png"});
  ASSERT_EQ(plot.exit_code, 0) << plot.errors;
  // A Q-type run draws no scores figure.
  EXPECT_EQ(lines_of(plot.output), with_extension({"qdata-scree", "qdata-pattern", "qdata-loadings-1-2",
                                                   "qdata-loadings-1-3", "qdata-loadings-2-3"},
                                                  "", "png"));
  // Rotated classes of the survey's 300 observations hold both signs of
  // factor 1 (blue and orange) and of factor 2 (green and red).
  const png_probe coloured(dir.file("qdata-loadings-1-2.png"));
  for (std::size_t colour : {0, 1, 2, 3}) {
    // Tolerance 0 requires the exact category colours 0 to 3, each on more than 100 pixels.
    EXPECT_GT(pixels_near(coloured, figure::category_colour(colour), 0), 100) << colour;
  }
  dir.write("damaged.dat", "3 1 \r\nURClass \r\n");
  // A membership file named with --membership is read, and its damage ends the run.
  const run_result damaged = run_plot(dir, {"survey", "--q-type", "--membership", "damaged.dat"});
  EXPECT_EQ(damaged.exit_code, 1);
  EXPECT_EQ(damaged.errors, "tarvona-plot: damaged.dat is not a readable matrix file\n");
  // Without the membership file every point is the one plain colour.
  std::filesystem::remove(dir.file("membership.dat"));
  ASSERT_EQ(run_plot(dir, {"survey", "--q-type", "--format", "png"}).exit_code, 0);
  const png_probe plain(dir.file("qdata-loadings-1-2.png"));
  EXPECT_GT(pixels_near(plain, figure::category_colour(0), 0), 1000);
  // Once the classes are gone, not one pixel may have category colour 1.
  EXPECT_EQ(pixels_near(plain, figure::category_colour(1), 0), 0);
}

}  // namespace
}  // namespace tarvona::testing
