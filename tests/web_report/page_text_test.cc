// The page's text: labels of any bytes escaped into valid UTF-8 HTML, the
// numbers of its tables, and figures inlined side by side without sharing
// a name.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "web_report/html_text.h"
#include "web_report/inline_svg.h"
#include "web_report/report_fixture.h"
#include "web_report/run_figures.h"

namespace tarvona::web_report {
namespace {

using testing::values_after;

TEST(PageTextTest, EscapesMarkupAndBytesThatAreNotUtf8) {
  const std::string replacement = "\xEF\xBF\xBD";
  struct escape_case {
    std::string text;
    std::string html;
  };
  const escape_case cases[] = {
      {"a<b & \"c\" 'd'>", "a&lt;b &amp; &quot;c&quot; &#39;d&#39;&gt;"},
      {"\xC3\x84rger \xE2\x88\x92 \xF0\x9F\x98\x80", "\xC3\x84rger \xE2\x88\x92 \xF0\x9F\x98\x80"},  // UTF-8 stays
      {"\xC4rger", replacement + "rger"},                                                          // Latin-1
      {"a\x01" "b\x7F", "a" + replacement + "b" + replacement},                                    // control bytes
      {"\xC0\xAF", replacement + replacement},                                                     // overlong '/'
      {"\xED\xA0\x80", replacement + replacement + replacement},                                   // a surrogate
      {"\xE2\x88", replacement + replacement},                                                     // cut short
  };
  for (const escape_case& c : cases) EXPECT_EQ(c.html, escape_html(c.text)) << c.text;
}

TEST(PageTextTest, NumbersOfTheTables) {
  EXPECT_EQ("0.00", fixed_number(-0.0004, 2));
  EXPECT_EQ("-0.01", fixed_number(-0.005001, 2));
  EXPECT_EQ("\xE2\x80\x93", fixed_number(std::nan(""), 2));
  EXPECT_EQ("1,234,567", grouped_integer(1234567));
  EXPECT_EQ("-1,000", grouped_integer(-1000));
  EXPECT_EQ("&lt; 0.001", p_value_text(0.0009));
  EXPECT_EQ("0.001", p_value_text(0.001));
}

// Cairo names every figure's glyphs alike (glyph0-0, ...) and numbers its
// surfaces through the process. Inlined, each figure's names carry its own
// prefix, every reference follows them, and the bytes do not depend on how
// many figures were drawn before.
TEST(PageTextTest, InlinedFiguresShareNoName) {
  auto draw = [](const std::string& words) {
    return draw_svg(200, 100, [&](figure::canvas& target) {
      target.text(words, {20, 50}, {12, false}, figure::colours::black, figure::align_x::left,
                  figure::align_y::baseline);
      figure::canvas::clip_guard clip(target, {10, 10, 100, 60});
      target.line({0, 0}, {200, 100}, {});
    });
  };
  const std::string first_svg = draw("Eigenvalues");
  const std::string second_svg = draw("Loadings");
  ASSERT_NE(std::string::npos, first_svg.find("id=\"glyph0-1\""));
  ASSERT_NE(std::string::npos, second_svg.find("id=\"glyph0-1\"")) << "the collision this guards against";

  const std::string first = inline_svg(first_svg, "scree", "Scree plot", "Eigenvalues & their number");
  const std::string second = inline_svg(second_svg, "pattern", "Heat map", "Loadings");
  EXPECT_EQ(0u, first.find("<svg ")) << "no XML declaration inside the page";
  EXPECT_NE(std::string::npos,
            first.find(" role=\"img\" aria-labelledby=\"scree-title\" aria-describedby=\"scree-desc\"><title "
                       "id=\"scree-title\">Scree plot</title><desc id=\"scree-desc\">Eigenvalues &amp; their "
                       "number</desc>"));
  for (const auto& [svg, prefix] : {std::pair{first, std::string("scree-")}, std::pair{second, std::string("pattern-")}}) {
    const std::vector<std::string> ids = values_after(svg, " id=\"", '"');
    const std::set<std::string> defined(ids.begin(), ids.end());
    EXPECT_EQ(defined.size(), ids.size());
    for (const std::string& id : ids) EXPECT_EQ(0u, id.rfind(prefix, 0)) << id;
    std::vector<std::string> references = values_after(svg, "href=\"#", '"');
    for (const std::string& url : values_after(svg, "url(#", ')')) references.push_back(url);
    EXPECT_GT(references.size(), 3u);
    for (const std::string& reference : references) EXPECT_TRUE(defined.count(reference)) << reference;
  }
  EXPECT_EQ(first, inline_svg(draw("Eigenvalues"), "scree", "Scree plot", "Eigenvalues & their number"));
}

}  // namespace
}  // namespace tarvona::web_report
