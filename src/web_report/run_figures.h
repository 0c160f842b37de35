// The figures of the page, drawn by tarvona-plot's own code into memory as
// SVG: those of the program's run (scree plot, pattern heat map, loading
// plots, scores) and any other drawing the page asks for.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "figure/canvas.h"

namespace tarvona::web_report {

struct drawn_figure {
  std::string name;  ///< as tarvona-plot names its files: "scree", "loadings-1-2", ...
  std::string svg;   ///< the whole SVG document
};

/// One SVG figure of `width` by `height` points drawn by `draw`; throws
/// report_error when cairo fails.
std::string draw_svg(double width, double height, const std::function<void(figure::canvas&)>& draw);

/// Every figure tarvona-plot draws from the program's run files, in its
/// order (not those of tarvona-efa's files); throws report_error when a file
/// is damaged.
std::vector<drawn_figure> run_figures(const std::string& dataset, bool q_type);

}  // namespace tarvona::web_report
