// The examples of the user's guide and the man page are the program's own
// output: each block is run again and must be what the document shows, with
// only the clock masked. To rewrite the blocks after a change of the output:
//   TARVONA_UPDATE_DOCS=1 build/tarvona_e2e_tests --gtest_filter='DocsExamples*'
#include "e2e/docs_examples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace tarvona::testing {
namespace {

const char* const regenerate_hint =
    "the document no longer shows what the program prints; after checking the new output, "
    "rewrite the examples with TARVONA_UPDATE_DOCS=1 build/tarvona_e2e_tests --gtest_filter='DocsExamples*'";

bool updating() {
  const char* value = std::getenv("TARVONA_UPDATE_DOCS");
  return value && std::string(value) == "1";
}

example_runs& shared_runs() {
  static example_runs runs;
  return runs;
}

// Compares every block of the document with a fresh run, or rewrites the
// document when updating.
void check_document(const std::string& relative, doc_format format) {
  const std::string path = source_path(relative);
  const std::string document = read_file(path);
  ASSERT_FALSE(document.empty()) << path;
  std::string regenerated;
  try {
    regenerated = regenerate_document(document, format, shared_runs());
  } catch (const std::runtime_error& error) {
    FAIL() << relative << ": " << error.what();
  }
  if (updating()) {
    if (regenerated != document) std::ofstream(path, std::ios::binary) << regenerated;
    return;
  }
  // Block by block, so that a failure names the example that drifted; the
  // text around the blocks is copied unchanged.
  std::vector<example_block> expected = find_example_blocks(regenerated, format);
  std::vector<example_block> shown = find_example_blocks(document, format);
  ASSERT_EQ(expected.size(), shown.size());
  ASSERT_FALSE(shown.empty()) << relative << " has no example block";
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(relative + ": " + shown[i].marker);
    EXPECT_EQ(regenerated.substr(expected[i].begin, expected[i].end - expected[i].begin),
              document.substr(shown[i].begin, shown[i].end - shown[i].begin))
        << regenerate_hint;
  }
}

TEST(DocsExamplesTest, GuideShowsWhatTheProgramPrints) {
  check_document("docs/guide.md", doc_format::markdown);
}

TEST(DocsExamplesTest, ManPageShowsWhatTheProgramPrints) {
  check_document("docs/tarvona.1", doc_format::roff);
}

// The worked example is shown in full: its head and its report sections,
// read one after the other, are the whole transcript.
TEST(DocsExamplesTest, GuideShowsTheWholeWorkedExample) {
  const std::string worked_example = "survey -S";
  const std::string document = read_file(source_path("docs/guide.md"));
  const example_run& run = shared_runs().get(worked_example);
  std::vector<excerpt> parts;
  for (const example_block& block : find_example_blocks(document, doc_format::markdown)) {
    bool whole = block.first_lines == 0 && block.last_lines == 0;
    bool piece = block.show == "head" || block.show.rfind("section:", 0) == 0;
    if (block.run == worked_example && whole && piece) parts.push_back(select_part(run, block.show));
  }
  ASSERT_FALSE(parts.empty());
  std::sort(parts.begin(), parts.end(), [](const excerpt& a, const excerpt& b) { return a.begin < b.begin; });
  std::size_t covered = 0;
  for (const excerpt& part : parts) {
    EXPECT_EQ(part.begin, covered) << "the guide leaves out the transcript from offset " << covered << ":\n"
                                   << run.transcript.substr(covered, part.begin - covered);
    covered = std::max(covered, part.end);
  }
  EXPECT_EQ(covered, run.transcript.size()) << "the guide leaves out the end of the transcript:\n"
                                            << run.transcript.substr(covered);
}

// A report is cut into sections at their titles, each with the empty line
// and the page header in front of it, so that the sections tile the report.
TEST(DocsExamplesTest, SectionsStartWithTheirPageHeader) {
  example_run run;
  const std::string header = "\fTitle" + std::string(10, ' ') + "Page  2\n" + std::string(78, '-') + "\n";
  run.transcript = "Analysis Log\nElapsed time N.00 seconds\n" + header +
                   "\nVariable Means\n\n  1.00000 \n\nCorrelation Matrix\n\n x\n\f";
  excerpt means = select_part(run, "section:Variable Means");
  EXPECT_EQ(header + "\nVariable Means\n\n  1.00000 \n", means.text);
  excerpt correlations = select_part(run, "section:Correlation Matrix");
  EXPECT_EQ("\nCorrelation Matrix\n\n x\n\f", correlations.text);
  EXPECT_EQ(means.end, correlations.begin);
  EXPECT_EQ(correlations.end, run.transcript.size());
  EXPECT_THROW(select_part(run, "section:Classification Results"), std::runtime_error);
}

TEST(DocsExamplesTest, CutsAndRendersBlocks) {
  EXPECT_EQ("1\n2\n...\n5\n", cut_lines("1\n2\n3\n4\n5\n", 2, 1));
  EXPECT_EQ("1\n2\n3\n", cut_lines("1\n2\n3\n", 2, 1));
  EXPECT_EQ("```text\n^LPage\n```\n", render_block("\fPage", doc_format::markdown));
  EXPECT_EQ("\\&.cor\n\\&'q'\na\\eb\n", render_block(".cor\n'q'\na\\b\n", doc_format::roff));
}

TEST(DocsExamplesTest, RefusesMalformedMarkers) {
  struct bad_document {
    const char* text;
    doc_format format;
  };
  const bad_document cases[] = {
      {"<!-- example: show=\"head\" -->\n<!-- end example -->\n", doc_format::markdown},
      {"<!-- example: run=\"survey\" colour=\"red\" -->\n<!-- end example -->\n", doc_format::markdown},
      {"<!-- example: run=\"survey\" -->\ntext\n", doc_format::markdown},
      {"<!-- end example -->\n", doc_format::markdown},
      {"<!-- example run=\"survey\" -->\n<!-- end example -->\n", doc_format::markdown},
      {".\\\" example: run=\"survey\" lines=\"x\"\n.\\\" end example\n", doc_format::roff},
  };
  for (const bad_document& bad : cases) {
    EXPECT_THROW(find_example_blocks(bad.text, bad.format), std::runtime_error) << bad.text;
  }
}

}  // namespace
}  // namespace tarvona::testing
