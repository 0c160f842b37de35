// The figures of the user's guide are tarvona-plot's own, drawn from the
// guide's worked example (tarvona survey -S). To draw them again after a
// change of the figures:
//   TARVONA_UPDATE_DOCS=1 build/tarvona_plot_tests --gtest_filter='DocsFigures*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plot/plot_run_test.h"

namespace tarvona::testing {
namespace {

std::string source(const std::string& relative) { return std::string(TARVONA_SOURCE_DIR) + "/" + relative; }

// The figures the guide shows: the targets of its image links under figures/.
std::vector<std::string> guide_figures() {
  const std::string guide = read_file(source("docs/guide.md"));
  std::vector<std::string> figures;
  const std::string link = "](figures/";
  for (std::size_t at = guide.find(link); at != std::string::npos; at = guide.find(link, at + 1)) {
    const std::size_t start = at + link.size();
    figures.push_back(guide.substr(start, guide.find(')', start) - start));
  }
  return figures;
}

TEST(DocsFiguresTest, GuideShowsTheFiguresOfItsWorkedExample) {
  const std::vector<std::string> shown = guide_figures();
  ASSERT_FALSE(shown.empty()) << "the guide links no figure";
  temp_dir dir;
  run_survey(dir, {"survey", "-S"});
  const run_result plot = run_plot(dir, {"survey", "-o", "figures"});
  ASSERT_EQ(plot.exit_code, 0) << plot.errors;
  const std::vector<std::string> written = lines_of(plot.output);
  const char* update = std::getenv("TARVONA_UPDATE_DOCS");
  const bool updating = update && std::string(update) == "1";
  for (const std::string& figure : shown) {
    SCOPED_TRACE(figure);
    // Every figure shown is one that tarvona-plot draws for the example.
    EXPECT_NE(std::find(written.begin(), written.end(), "figures/" + figure), written.end());
    const std::string committed = source("docs/figures/" + figure);
    if (updating) {
      std::filesystem::create_directories(source("docs/figures"));
      std::ofstream(committed, std::ios::binary) << dir.read("figures/" + figure);
    }
    const std::string content = read_file(committed);
    EXPECT_EQ(content.rfind("<?xml", 0), 0u)
        << "missing or not an SVG file: " << committed << "; draw the figures with TARVONA_UPDATE_DOCS=1";
    EXPECT_NE(content.find("</svg>"), std::string::npos);
  }
}

}  // namespace
}  // namespace tarvona::testing
