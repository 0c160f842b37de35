#include "text/token_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/e2e.h"

namespace tarvona {
namespace {

using testing::temp_dir;

// Every token of the file, and whether the reading ended by running out of
// tokens cleanly (no token cut by the end of the file).
struct reading {
  std::vector<std::string> tokens;
};

reading read_all(const std::string& content, std::size_t limit = 1000) {
  temp_dir dir;
  dir.write("t.txt", content);
  token_reader reader(dir.file("t.txt"));
  EXPECT_TRUE(reader.is_open());
  reading result;
  std::string_view token;
  while (result.tokens.size() < limit && reader.read(token)) result.tokens.emplace_back(token);
  EXPECT_FALSE(reader.read(token)) << "a read after a failed one must fail";
  return result;
}

TEST(TokenReaderTest, SeparatorsCarriageReturnsAndCtrlZ) {
  struct token_case {
    const char* name;
    std::string content;
    std::vector<std::string> tokens;
  } cases[] = {
      {"all whitespace bytes separate", "a\tb\nc\vd\fe f\r\ng ", {"a", "b", "c", "d", "e", "f", "g"}},
      {"a lone CR does not separate", "ab\rcd ", {"abcd"}},
      {"high bytes belong to tokens", "\x80x \xFF ", {"\x80x", "\xFF"}},
      {"Ctrl-Z ends the file", "a b \x1a c d ", {"a", "b"}},
      {"a token cut by the end fails", "a b", {"a"}},
      {"a token cut by Ctrl-Z fails", "a b\x1a", {"a"}},
      {"empty file", "", {}},
      {"only whitespace", " \r\n\t ", {}},
  };
  for (const token_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_all(c.content).tokens, c.tokens);
  }
}

TEST(TokenReaderTest, TokensAcrossTheBufferBoundary) {
  // The reader fills a 256 KiB buffer; tokens that straddle its end, with and
  // without carriage returns removed before the boundary, stay whole.
  for (std::size_t offset : {262141u, 262143u, 262144u, 262145u}) {
    SCOPED_TRACE(offset);
    std::string content(offset, ' ');
    for (std::size_t i = 0; i < offset; i += 1000) content[i] = '\r';
    content += "boundary-token next ";
    EXPECT_EQ(read_all(content).tokens, (std::vector<std::string>{"boundary-token", "next"}));
  }
}

TEST(TokenReaderTest, OverlongTokenKeepsItsStart) {
  std::string huge(token_reader::max_token_size + 5000, 'x');
  huge[0] = 'S';
  reading r = read_all("a " + huge + " b ");
  ASSERT_EQ(r.tokens.size(), 3u);
  EXPECT_EQ(r.tokens[0], "a");
  EXPECT_EQ(r.tokens[1].size(), token_reader::max_token_size);
  EXPECT_EQ(r.tokens[1][0], 'S');
  EXPECT_EQ(r.tokens[2], "b");
}

TEST(TokenReaderTest, MissingFile) {
  temp_dir dir;
  token_reader reader(dir.file("missing.txt"));
  EXPECT_FALSE(reader.is_open());
  std::string_view token;
  EXPECT_FALSE(reader.read(token));
}

}  // namespace
}  // namespace tarvona
