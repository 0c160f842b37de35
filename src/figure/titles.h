// The title block at the top of a figure: a bold title and an optional
// smaller subtitle, centred, shortened with an ellipsis when too wide.
#pragma once

#include <string>

#include "figure/canvas.h"
#include "figure/geometry.h"

namespace tarvona::figure {

/// Draws the title (and the subtitle when not empty) at the top of `area` and
/// returns what is left of `area` below them.
rect draw_titles(canvas& target, const rect& area, const std::string& title,
                 const std::string& subtitle = "");

/// `text` shortened from the end, with an ellipsis, to fit `width` points.
std::string fit_text(canvas& target, const std::string& text, const font& face, double width);

}  // namespace tarvona::figure
