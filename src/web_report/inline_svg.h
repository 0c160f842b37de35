// An SVG figure made fit to sit inside a page beside others. Cairo names the
// parts of every figure alike (glyph0-1, clip1, image5, surface7): inlined
// side by side, the second figure's references would find the first one's
// glyphs. Every id of a figure is therefore renamed PREFIX-1, PREFIX-2, ...
// in the order the figure defines them, and every reference follows; the
// names then no longer depend on how many figures the process drew before.
// The figure also gets a title and a description for screen readers.
#pragma once

#include <string>
#include <string_view>

namespace tarvona::web_report {

/// The <svg> element of `svg` (a whole SVG file as cairo writes it) with its
/// ids prefixed, role="img", and `title` and `description` (plain text) as
/// its <title> and <desc>.
std::string inline_svg(std::string_view svg, std::string_view prefix, std::string_view title,
                       std::string_view description);

}  // namespace tarvona::web_report
