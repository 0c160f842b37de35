// What tarvona-plot tells about a run from its files: the analysis type,
// whether it rotated, the retained factors and the minimum eigenvalue, on
// real runs of the survey (also runs that leave another run's files behind).
#include "plot/run_summary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plot/classes.h"
#include "plot/plot_error.h"
#include "plot/plot_run_test.h"
#include "plot/scree_figure.h"

namespace tarvona::plot {
namespace {

using testing::run_survey;
using testing::temp_dir;

// Works in `dir` for as long as it lives (the run's files are named
// relative to the current directory).
class working_directory {
 public:
  explicit working_directory(const temp_dir& dir) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir.path());
  }
  ~working_directory() { std::filesystem::current_path(before_); }

 private:
  std::filesystem::path before_;
};

run_summary summary_in(const temp_dir& dir, bool q_type = false) {
  working_directory here(dir);
  const run_files files("survey", q_type);
  std::optional<eigenvalue_table> table;
  if (auto cev = files.read("cev")) table = to_eigenvalue_table(*cev, files.path("cev"));
  return summarise_run(files, table, files.read("uev"), files.read("rev"));
}

TEST(RunSummaryTest, TellsTheRunFromItsFiles) {
  struct run_case {
    std::vector<std::vector<std::string>> runs;  // one after the other in one directory
    std::string analysis;
    int retained;
    bool rotated;
    std::string rotation_note;
  };
  const run_case cases[] = {
      {{{"survey", "-S"}}, "Principal components", 3, true, ""},
      {{{"survey", "-TF", "-R"}}, "Iterated principal factors", 3, true, ""},
      {{{"survey", "-TI"}}, "Image factoring", 3, false, ""},
      {{{"survey", "-N2"}}, "Principal components", 2, false, ""},
      // An earlier run's files stay behind; only those that fit are used.
      {{{"survey", "-TF", "-R"}, {"survey", "-N2"}},
       "Principal components",
       2,
       false,
       "SURVEY.rev left aside: its size differs from the unrotated pattern's"},
      {{{"survey", "-R"}, {"survey", "-TF"}},
       "Iterated principal factors",
       3,
       false,
       "SURVEY.rev left aside: its communalities differ from the unrotated pattern's"},
      {{{"survey", "-TI", "-R"}, {"survey", "-TF", "-R"}, {"survey", "-S"}},
       "Principal components",
       3,
       true,
       ""},
  };
  for (const run_case& c : cases) {
    SCOPED_TRACE(c.analysis + " after " + std::to_string(c.runs.size()) + " runs");
    temp_dir dir;
    for (const std::vector<std::string>& arguments : c.runs) run_survey(dir, arguments);
    const run_summary summary = summary_in(dir);
    EXPECT_EQ(summary.analysis_text(), c.analysis);
    EXPECT_EQ(summary.retained, c.retained);
    EXPECT_EQ(summary.rotated, c.rotated);
    EXPECT_EQ(summary.rotation_note, c.rotation_note);
  }
}

TEST(RunSummaryTest, QTypeAndUndeterminedRuns) {
  temp_dir dir;
  run_survey(dir, {"survey", "-Q"});
  EXPECT_EQ(summary_in(dir, true).analysis_text(), "Q-type principal components");
  // A table whose percentages fit no total the files offer.
  dir.write("qdata.cev",
            "4 2 \r\nFactor1 Factor2 \r\nEigenvalue 2 1 \r\nDifference 1 0 \r\n%Trace 40 20 \r\n"
            "Cumulative 40 60 \r\n");
  EXPECT_EQ(summary_in(dir, true).analysis_text(), "Q-type run, analysis type not determined");
  const run_summary none;
  EXPECT_EQ(none.analysis_text(), "Analysis type not determined");
}

TEST(RunSummaryTest, DefaultMinimumOnlyWhenTheRetainedCountFitsIt) {
  const eigenvalue_table table{{2.8, 1.3, 1.0, 0.5, 0.3, 0.1}, {}, {}};
  struct minimum_case {
    int retained;
    double default_value;
    bool drawn;
  };
  const minimum_case cases[] = {
      {3, 1.0, true},   // 1.0 itself is retained
      {2, 1.0, false},  // 1.0 would have kept a third: a factor limit stopped the run
      {4, 1.0, false},  // 0.5 was kept: the run's minimum was lower
      {6, 0.1, true},   // all kept
      {0, 1.0, false},  // nothing tells the retained count
  };
  for (const minimum_case& c : cases) {
    const std::optional<minimum_eigenvalue> minimum = default_minimum(table, c.retained, c.default_value);
    EXPECT_EQ(minimum.has_value(), c.drawn) << c.retained;
    if (minimum) {
      EXPECT_EQ(minimum->value, c.default_value);
      EXPECT_FALSE(minimum->given);
    }
  }
}

TEST(ClassLookupTest, ClassesInFactorOrderSignsPairedUnclassifiedLast) {
  matrix membership(5, 2);
  membership.setcollab(0, "URClass");
  membership.setcollab(1, "RClass");
  const char* labels[] = {"A", "B", "C", "D", "E"};
  const double unrotated[] = {2, -1, 0, 1, 1};
  const double rotated[] = {-2, 2, 1, 0, 1};
  for (int i = 0; i < 5; ++i) {
    membership.setrowlab(i, labels[i]);
    membership.at(i, 0) = unrotated[i];
    membership.at(i, 1) = rotated[i];
  }
  membership.setrowlab(0, "\xC1");  // "A" with the group-break marker
  const class_lookup by_rotated(membership, true);
  EXPECT_EQ(by_rotated.column(), "RClass");
  EXPECT_EQ(by_rotated.find("A"), -2);
  EXPECT_FALSE(by_rotated.find("F").has_value());
  EXPECT_TRUE(by_rotated.covers({"E", "A"}));
  EXPECT_FALSE(by_rotated.covers({"E", "F"}));
  std::vector<std::string> names;
  for (const figure::legend_entry& entry : by_rotated.legend_entries({0, 2, -2, 1}))
    names.push_back(entry.label);
  EXPECT_EQ(names, (std::vector<std::string>{"Factor 1 +", "Factor 2 +", "Factor 2 \u2212", "Unclassified"}));
  EXPECT_EQ(by_rotated.colour(0), figure::colours::reference);
  EXPECT_EQ(by_rotated.colour(1), figure::category_colour(0));
  EXPECT_EQ(by_rotated.colour(-2), figure::category_colour(2));

  const class_lookup by_unrotated(membership, false);
  EXPECT_EQ(by_unrotated.column(), "URClass");
  EXPECT_EQ(by_unrotated.find("B"), -1);
  EXPECT_TRUE(class_lookup(matrix(2, 1), true).empty());
}

}  // namespace
}  // namespace tarvona::plot
