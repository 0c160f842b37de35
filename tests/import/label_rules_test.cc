// The label rules on their own: what a name becomes, where a cut falls in
// UTF-8, and how duplicates are numbered, also when thousands of ids share
// their first 10 bytes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "import/label_rules.h"

namespace tarvona::testing {
namespace {

TEST(LabelRulesTest, NamesBecomeValidLabels) {
  struct label_case {
    const char* name;
    const char* label;
  };
  const label_case cases[] = {
      {"SLEEP", "SLEEP"},
      {"How I sleep", "How_I_slee"},
      {"  padded\t", "padded"},
      {"tab\there", "tab_here"},
      {"line\r\nend", "line__end"},
      {"del\x7f", "del_"},
      {"exactly10b", "exactly10b"},
      {"eleven byte", "eleven_byt"},
      {"Wellbeing10", "Wellbein10"},             // a trailing number stays whole
      {"participant_000123", "part000123"},
      {"Übermäßig_12", "_Überm12"},              // cut before the number, not inside the ä
      {"x12345678901", "x123456789"},            // a number as long as a label is cut as usual
      {"Größe", "Größe"},
      {"Übermäßig", "_Übermä"},          // the prefix, then a cut before the two-byte ß
      {"ab\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", "ab\xE2\x82\xAC\xE2\x82\xAC"},  // euro signs: 3 bytes each
      {"\xFF\xFE", "_\xFF\xFE"},         // not UTF-8: bytes kept, the first behind the prefix
      {"", ""},
      {"   ", ""},
  };
  for (const label_case& c : cases) EXPECT_EQ(c.label, valid_label(c.name)) << quoted_name(c.name);
}

TEST(LabelRulesTest, DuplicatesGetTheFirstFreeSuffix) {
  unique_labels labels;
  EXPECT_EQ("a", labels.take("a"));
  EXPECT_EQ("a_2", labels.take("a"));
  EXPECT_EQ("b_2", labels.take("b_2"));
  EXPECT_EQ("b", labels.take("b"));
  EXPECT_EQ("b_3", labels.take("b"));
  EXPECT_EQ("verylongna", labels.take("verylongna"));
  EXPECT_EQ("verylong_2", labels.take("verylongna"));
  EXPECT_EQ("a\xC3\x84\xC3\x84\xC3\x84\xC3\x84", labels.take("a\xC3\x84\xC3\x84\xC3\x84\xC3\x84"));  // aÄÄÄÄ
  EXPECT_EQ("a\xC3\x84\xC3\x84\xC3\x84_2", labels.take("a\xC3\x84\xC3\x84\xC3\x84\xC3\x84"));  // cut before an Ä
  EXPECT_EQ(9u, labels.size());
}

TEST(LabelRulesTest, ManyIdsCutToOneLabelStayUnique) {
  unique_labels labels;
  std::set<std::string> seen;
  for (int i = 0; i < 100000; ++i) {
    // No trailing number to keep: every name is cut to "respondent".
    std::string label = labels.take(valid_label("respondent_" + std::to_string(i) + "_a"));
    EXPECT_LE(label.size(), 10u);
    EXPECT_TRUE(seen.insert(label).second) << label;
  }
  EXPECT_TRUE(seen.count("respondent"));
  EXPECT_TRUE(seen.count("respond_11"));
  EXPECT_TRUE(seen.count("resp_99999"));
  EXPECT_TRUE(seen.count("res_100000"));
}

TEST(LabelRulesTest, QuotedNamesAndShellWords) {
  EXPECT_EQ("\"a \\\"b\\\"\\\\ \\n\\t\\x01\"", quoted_name("a \"b\"\\ \n\t\x01"));
  EXPECT_EQ("PAY", shell_word("PAY"));
  EXPECT_EQ("-99", shell_word("-99"));
  EXPECT_EQ("'How I sleep'", shell_word("How I sleep"));
  EXPECT_EQ("'it'\\''s'", shell_word("it's"));
  EXPECT_EQ("''", shell_word(""));
  EXPECT_EQ("$'a\\nb\\x08\\'c'", shell_word("a\nb\x08'c"));
}

}  // namespace
}  // namespace tarvona::testing
