// The user's guide shows tarvona-scales's output as it is: each block between
// the markers
//   <!-- tarvona-scales output: args="survey --keys survey.keys" -->
//   ```text ... ```
//   <!-- end of tarvona-scales output -->
// is run again on the bundled survey, its keys file and (for --from run) the
// rotated pattern of a tarvona run. To rewrite the blocks after a change:
//   TARVONA_UPDATE_DOCS=1 build/tarvona_scales_tests --gtest_filter='Guide*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/e2e.h"

namespace tarvona::testing {
namespace {

const std::string open_marker = "<!-- tarvona-scales output: args=\"";
const std::string close_marker = "<!-- end of tarvona-scales output -->";

std::vector<std::string> split_arguments(const std::string& text) {
  std::istringstream words(text);
  std::vector<std::string> arguments;
  std::string word;
  while (words >> word) arguments.push_back(word);
  return arguments;
}

TEST(GuideTest, ShowsWhatTarvonaScalesPrints) {
  const std::string path = std::string(TARVONA_SOURCE_DIR) + "/docs/guide.md";
  const std::string guide = read_file(path);
  const char* update = std::getenv("TARVONA_UPDATE_DOCS");
  const bool updating = update && std::string(update) == "1";
  std::string regenerated;
  std::size_t at = 0;
  int blocks = 0;
  for (std::size_t open = guide.find(open_marker); open != std::string::npos;
       open = guide.find(open_marker, at)) {
    const std::size_t line_end = guide.find('\n', open);
    const std::size_t quote = guide.find('"', open + open_marker.size());
    ASSERT_LT(quote, line_end) << "marker not closed";
    const std::size_t close = guide.find("\n" + close_marker + "\n", line_end);
    ASSERT_NE(std::string::npos, close) << "no closing marker";
    temp_dir dir;
    dir.write("SURVEY.dat", read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat"));
    dir.write("survey.keys", read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/survey.keys"));
    ASSERT_EQ(0, run_tarvona_binary(dir, {"survey", "-R"}).exit_code);
    const std::string args = guide.substr(open + open_marker.size(), quote - open - open_marker.size());
    const run_result run = run_binary(TARVONA_COMPANION_BINARY, dir, split_arguments(args));
    ASSERT_EQ(0, run.exit_code) << args << ": " << run.errors;
    const std::string shown = guide.substr(line_end + 1, close + 1 - (line_end + 1));
    const std::string expected = "```text\n" + run.output + "```\n";
    if (!updating) {
      EXPECT_EQ(expected, shown)
          << "the guide no longer shows what tarvona-scales " << args
          << " prints; rewrite it with TARVONA_UPDATE_DOCS=1 build/tarvona_scales_tests "
             "--gtest_filter='Guide*'";
    }
    regenerated += guide.substr(at, line_end + 1 - at) + expected;
    at = close + 1;
    ++blocks;
  }
  regenerated += guide.substr(at);
  EXPECT_GE(blocks, 1) << "the guide shows no tarvona-scales output";
  if (updating && regenerated != guide) {
    std::ofstream out(path, std::ios::binary);
    out << regenerated;
  }
}

}  // namespace
}  // namespace tarvona::testing
