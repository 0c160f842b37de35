// The guide's section on preparing data shows tarvona-import at work on the
// bundled examples/survey_raw.csv. Each ```console block that begins with a
// "$ tarvona-import" line is run again in a fresh directory and must show
// what the run prints; the start of the CSV file shown must be the file's.
// To rewrite the blocks after a change of the output:
//   TARVONA_UPDATE_DOCS=1 build/tarvona_import_tests --gtest_filter='GuideExample*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "import/import_run.h"

namespace tarvona::testing {
namespace {

const std::string command_prompt = "$ tarvona-import ";

std::string source_file(const std::string& relative) {
  return read_file(std::string(TARVONA_SOURCE_DIR) + "/" + relative);
}

bool updating() {
  const char* value = std::getenv("TARVONA_UPDATE_DOCS");
  return value && std::string(value) == "1";
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> list;
  for (std::string word; in >> word;) list.push_back(word);
  return list;
}

// What the command prints (standard output, then standard error), run on a
// copy of the example in a fresh directory.
std::string printed_by(const std::string& command_line) {
  temp_dir dir;
  dir.write("survey_raw.csv", source_file("examples/survey_raw.csv"));
  run_result run = run_binary(TARVONA_COMPANION_BINARY, dir, words(command_line.substr(command_prompt.size())));
  return run.output + run.errors;
}

// The guide's section 8 with every tarvona-import block as a fresh run shows it.
std::string regenerated(const std::string& guide, std::size_t section, std::size_t section_end, int& blocks) {
  std::string out = guide.substr(0, section);
  std::size_t at = section;
  const std::string fence = "```console\n" + command_prompt;
  while (true) {
    std::size_t open = guide.find(fence, at);
    if (open == std::string::npos || open > section_end) break;
    std::size_t command_end = guide.find('\n', open + 11);
    std::size_t close = guide.find("\n```\n", command_end);
    std::string command_line = guide.substr(open + 11, command_end - open - 11);
    out += guide.substr(at, command_end + 1 - at);
    out += printed_by(command_line);
    at = close + 1;
    ++blocks;
  }
  return out + guide.substr(at);
}

TEST(GuideExampleTest, ImportBlocksShowWhatTheRunsPrint) {
  const std::string path = std::string(TARVONA_SOURCE_DIR) + "/docs/guide.md";
  const std::string guide = read_file(path);
  std::size_t section = guide.find("\n## 8. Preparing your own data\n");
  std::size_t section_end = guide.find("\n## 9. ", section);
  ASSERT_NE(std::string::npos, section);
  int blocks = 0;
  const std::string expected = regenerated(guide, section, section_end, blocks);
  EXPECT_EQ(3, blocks);
  if (updating()) {
    if (expected != guide) std::ofstream(path, std::ios::binary) << expected;
    return;
  }
  EXPECT_EQ(expected, guide) << "the guide no longer shows what tarvona-import prints; after checking the new "
                                "output, rewrite it with TARVONA_UPDATE_DOCS=1 build/tarvona_import_tests "
                                "--gtest_filter='GuideExample*'";
}

TEST(GuideExampleTest, ShowsTheStartOfTheExampleFile) {
  const std::string guide = source_file("docs/guide.md");
  std::string csv = source_file("examples/survey_raw.csv");
  std::string shown;
  for (std::size_t line = 0, at = 0; line < 4; ++line) {
    std::size_t end = csv.find("\r\n", at);
    shown += csv.substr(at, end - at) + "\n";
    at = end + 2;
  }
  EXPECT_NE(std::string::npos, guide.find("```text\n" + shown + "```\n")) << shown;
}

// The example file is what its script makes from the bundled survey.
TEST(GuideExampleTest, ExampleFileIsWhatItsScriptWrites) {
  temp_dir dir;
  std::string script = std::string(TARVONA_SOURCE_DIR) + "/examples/make_survey_raw.py";
  std::string survey = std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat";
  std::string command = "/usr/bin/python3 '" + script + "' '" + survey + "' '" + dir.file("raw.csv") + "'";
  ASSERT_EQ(0, std::system(command.c_str()));
  EXPECT_EQ(source_file("examples/survey_raw.csv"), dir.read("raw.csv"));
}

}  // namespace
}  // namespace tarvona::testing
