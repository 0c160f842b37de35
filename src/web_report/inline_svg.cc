/*
 * Turns a whole SVG file into an inline <svg> element in three steps. It cuts the text to start at
 * "<svg" and maps every id to PREFIX-N in order of first appearance. It then copies the text once,
 * replacing the name after each id or reference marker, and adds role, aria labels, <title> and
 * <desc> after the opening tag. A reference is renamed only when its name appears as an id in the
 * same figure; other references are copied unchanged.
 */
#include "web_report/inline_svg.h"

#include <map>

#include "web_report/html_text.h"

namespace tarvona::web_report {

namespace {

// The name that starts at `at` and runs to the first byte in `ends`.
std::string_view name_at(std::string_view text, std::size_t at, std::string_view ends) {
  const std::size_t end = text.find_first_of(ends, at);
  return text.substr(at, (end == std::string_view::npos ? text.size() : end) - at);
}

}  // namespace

std::string inline_svg(std::string_view svg, std::string_view prefix, std::string_view title,
                       std::string_view description) {
  const std::size_t start = svg.find("<svg");
  // Text with no "<svg" yields an empty string; anything before it, such as an XML declaration, is
  // dropped.
  if (start == std::string_view::npos) return {};
  svg.remove_prefix(start);
  while (!svg.empty() && (svg.back() == '\n' || svg.back() == ' ')) svg.remove_suffix(1);

  // try_emplace keeps the first number of a name that occurs twice, and the number is the map's
  // size plus one, so numbers stay consecutive: ids glyph0-1, clip1, glyph0-1 with prefix fig give
  // only fig-1 and fig-2.
  std::map<std::string, std::string, std::less<>> renamed;
  constexpr std::string_view id_attribute = " id=\"";
  for (std::size_t at = svg.find(id_attribute); at != std::string_view::npos;
       at = svg.find(id_attribute, at + 1)) {
    const std::string_view name = name_at(svg, at + id_attribute.size(), "\"");
    renamed.try_emplace(std::string(name), std::string(prefix) + "-" + std::to_string(renamed.size() + 1));
  }

  // One pass that rewrites definitions (id="X") and references (href="#X",
  // url(#X)) alike.
  std::string out;
  out.reserve(svg.size() + svg.size() / 8);
  // When two markers match at the same place, the earlier one in this array wins, since only a
  // strictly smaller position replaces the choice; "href=\"#" also matches inside xlink:href.
  const std::string_view markers[] = {id_attribute, "href=\"#", "url(#"};
  std::size_t copied = 0;
  std::size_t at = 0;
  while (at < svg.size()) {
    std::size_t next = std::string_view::npos;
    std::string_view marker;
    for (std::string_view m : markers) {
      const std::size_t found = svg.find(m, at);
      if (found < next) next = found, marker = m;
    }
    if (next == std::string_view::npos) break;
    const std::size_t name_start = next + marker.size();
    // A url(#X) name runs to the closing parenthesis and the others to the closing quote; e.g.
    // url(#clip1) with clip1 renamed fig-2 is copied as url(#fig-2).
    const std::string_view name = name_at(svg, name_start, marker == "url(#" ? ")" : "\"");
    out.append(svg.substr(copied, name_start - copied));
    const auto found = renamed.find(name);
    out.append(found == renamed.end() ? std::string(name) : found->second);
    // Both cursors jump past the name, so a name just written is never searched again.
    copied = at = name_start + name.size();
  }
  out.append(svg.substr(copied));

  // The accessible name and description, right after the opening tag.
  const std::size_t tag_end = out.find('>');
  const std::string title_id = std::string(prefix) + "-title";
  const std::string description_id = std::string(prefix) + "-desc";
  // The first '>' of the output ends the opening <svg> tag, since the output starts with "<svg";
  // the attributes go before it and the title and description right after it.
  std::string opening = out.substr(0, tag_end);
  opening += " role=\"img\" aria-labelledby=\"" + title_id + "\" aria-describedby=\"" + description_id + "\">";
  opening += "<title id=\"" + title_id + "\">" + escape_html(title) + "</title><desc id=\"" + description_id +
             "\">" + escape_html(description) + "</desc>";
  return opening + out.substr(tag_end + 1);
}

}  // namespace tarvona::web_report
