/*
 * Tests padding and truncation in align_left and align_right, and the escaping of unprintable
 * bytes in column_label.
 */
#include "text/column_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvona {
namespace {

TEST(ColumnTextTest, AlignPadsToTheWidthAndKeepsLongerTextWhole) {
  EXPECT_EQ("   ab", align_right("ab", 5));
  EXPECT_EQ("ab   ", align_left("ab", 5));
  // Text longer than the width comes back whole, not cut.
  EXPECT_EQ("abcdef", align_right("abcdef", 5));
  EXPECT_EQ("abcdef", align_left("abcdef", 5));
}

TEST(ColumnTextTest, LabelEscapesUnprintableBytesAndCutsWhenTooLong) {
  struct labelled {
    std::string text;
    std::size_t width;
    const char* shown;
  } cases[] = {
      {"Q1", 8, "Q1"},
      {"a b", 8, "a\\x20b"},
      {std::string("x\0y", 3), 8, "x\\x00y"},
      {"\t\x7F\xC3\xA9", 16, "\\x09\\x7F\\xC3\\xA9"},
      {"ABCDEFGH", 8, "ABCDEFGH"},
      {"ABCDEFGHI", 8, "ABCDE..."},
      // The escapes count towards the width, and a cut may split one.
      {"AB\xFF", 4, "A..."},
  };
  // A cut keeps width − 3 escaped characters plus "...": "ABCDEFGHI" at 8 gives "ABCDE...", and
  // "AB\xFF", escaped to six characters, at 4 gives "A...".
  for (const labelled& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(c.shown, column_label(c.text, c.width));
  }
}

}  // namespace
}  // namespace tarvona
