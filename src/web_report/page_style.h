// The page's one stylesheet, inline: a single readable column, tables with
// aligned figures that scroll inside their own box on a narrow screen,
// figures beside their tables on a wide one, and clean printed pages (no
// row or figure cut across a page break).
#pragma once

#include <string_view>

namespace tarvona::web_report {

/// The contents of the page's <style> element.
std::string_view page_style();

}  // namespace tarvona::web_report
