// The pieces every section of the page is made of: a section with its
// heading (listed in the table of contents), a figure with its caption and
// text alternative, and the note that says what is missing and which
// command makes it.
#pragma once

#include <string>
#include <vector>

namespace tarvona::web_report {

struct page_section {
  std::string id;     ///< the anchor, e.g. "adequacy"
  std::string title;  ///< plain text, without its number
  std::string html;   ///< the body; subsections use <h3>
};

/// A figure whose svg is an inline <svg> element (see inline_svg), with its
/// caption (HTML).
std::string figure_html(const std::string& id, const std::string& svg, const std::string& caption);

/// A figure set beside the table it illustrates on wide screens, under it
/// on narrow ones.
std::string beside(const std::string& table_html, const std::string& figure_html);

/// "Not available: WHAT. COMMAND makes it." as a note; `what` and `command`
/// are HTML.
std::string missing_note(const std::string& what, const std::string& command);

/// A paragraph of HTML.
std::string paragraph(const std::string& html);

/// A <code> element of plain text.
std::string code(const std::string& text);

/// A definition list of terms and values (both HTML), for settings.
std::string facts(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace tarvona::web_report
