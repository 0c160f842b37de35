/*
 * Small string builders for the page's HTML. Only `code` escapes its argument; the others insert
 * what they get as HTML, so callers must escape plain text first.
 */
#include "web_report/page_parts.h"

#include "web_report/html_text.h"

namespace tarvona::web_report {

std::string figure_html(const std::string& id, const std::string& svg, const std::string& caption) {
  return "<figure id=\"" + id + "\">\n" + svg + "\n<figcaption>" + caption + "</figcaption>\n</figure>\n";
}

// The two inner divs are the cells of the .beside grid in the stylesheet.
std::string beside(const std::string& table_html, const std::string& figure_html) {
  return "<div class=\"beside\">\n<div>\n" + table_html + "</div>\n<div>\n" + figure_html + "</div>\n</div>\n";
}

std::string missing_note(const std::string& what, const std::string& command) {
  return "<p class=\"missing\"><strong>Not available:</strong> " + what + ". " + command + "</p>\n";
}

std::string paragraph(const std::string& html) { return "<p>" + html + "</p>\n"; }

std::string code(const std::string& text) { return "<code>" + escape_html(text) + "</code>"; }

// An empty list gives an empty dl.facts element.
std::string facts(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out = "<dl class=\"facts\">\n";
  for (const auto& [term, value] : entries) out += "<dt>" + term + "</dt><dd>" + value + "</dd>\n";
  return out + "</dl>\n";
}

}  // namespace tarvona::web_report
