/*
 * Checks that docs/guide.md still shows what a companion binary prints. Each marked block is run
 * again in its own temporary directory holding the bundled SURVEY.dat plus whatever `prepare`
 * writes, and the fenced text is compared with the run's standard output. In update mode no
 * comparison is made; the guide is rebuilt from the runs instead and written back.
 */
#include "support/guide_blocks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace tarvona::testing {
namespace {

// Splits on whitespace only, with no quoting, so no argument in a guide marker can contain a
// space.
std::vector<std::string> split_arguments(const std::string& text) {
  std::istringstream words(text);
  std::vector<std::string> arguments;
  std::string word;
  while (words >> word) arguments.push_back(word);
  return arguments;
}

}  // namespace

void expect_guide_shows(const std::string& name, const std::string& binary, const std::string& rewrite_command,
                        const std::function<void(const temp_dir&)>& prepare) {
  const std::string open_marker = "<!-- tarvona-" + name + " output: args=\"";
  const std::string close_marker = "<!-- end of tarvona-" + name + " output -->";
  const std::string path = std::string(TARVONA_SOURCE_DIR) + "/docs/guide.md";
  const std::string guide = read_file(path);
  const char* update = std::getenv("TARVONA_UPDATE_DOCS");
  const bool updating = update && std::string(update) == "1";
  std::string regenerated;
  // Offset just past the last block consumed; text between blocks is copied unchanged into
  // `regenerated` from here.
  std::size_t at = 0;
  int blocks = 0;
  for (std::size_t open = guide.find(open_marker); open != std::string::npos;
       open = guide.find(open_marker, at)) {
    const std::size_t line_end = guide.find('\n', open);
    // The arguments end at the first quote after the marker, and that quote must lie on the
    // marker's own line.
    const std::size_t quote = guide.find('"', open + open_marker.size());
    ASSERT_LT(quote, line_end) << "marker not closed";
    // The closing marker must fill a whole line, hence the newlines around it.
    const std::size_t close = guide.find("\n" + close_marker + "\n", line_end);
    ASSERT_NE(std::string::npos, close) << "no closing marker";
    temp_dir dir;
    dir.write("SURVEY.dat", read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat"));
    if (prepare) {
      prepare(dir);
      // An ASSERT inside `prepare` only leaves `prepare`.
      if (::testing::Test::HasFatalFailure()) return;
    }
    const std::string args = guide.substr(open + open_marker.size(), quote - open - open_marker.size());
    const run_result run = run_binary(binary, dir, split_arguments(args));
    ASSERT_EQ(0, run.exit_code) << args << ": " << run.errors;
    // Spans from the line after the opening marker through the newline just before the closing
    // marker, so the ```text fences are part of the comparison.
    const std::string shown = guide.substr(line_end + 1, close + 1 - (line_end + 1));
    const std::string expected = "```text\n" + run.output + "```\n";
    if (!updating) {
      EXPECT_EQ(expected, shown) << "the guide no longer shows what tarvona-" << name << " " << args
                                 << " prints; rewrite it with " << rewrite_command;
    }
    // The opening marker line is kept as it was and only the block body is replaced; `at` then
    // resumes at the closing marker line, so that marker is kept too.
    regenerated += guide.substr(at, line_end + 1 - at) + expected;
    at = close + 1;
    ++blocks;
  }
  EXPECT_GE(blocks, 1) << "no tarvona-" << name << " output in the guide";
  regenerated += guide.substr(at);
  // Any failed ASSERT above returns before this point, so a broken run never rewrites the guide;
  // an unchanged guide is not rewritten either.
  if (updating && regenerated != guide) std::ofstream(path, std::ios::binary) << regenerated;
}

}  // namespace tarvona::testing
