// The look shared by every figure: font sizes, spacing and line widths, so
// that all charts of a run (and of every companion) read as one set.
#pragma once

#include "figure/canvas.h"

namespace tarvona::figure::style {

inline constexpr font title{12.0, true};
inline constexpr font subtitle{9.5, false};
inline constexpr font axis_title{10.0, false};
inline constexpr font tick_label{8.5, false};
inline constexpr font point_label{8.0, false};
inline constexpr font legend{8.5, false};
inline constexpr font cell{8.0, false};

inline constexpr double margin = 10.0;  ///< empty border around a figure
inline constexpr double tick_length = 4.0;
inline constexpr double gap = 4.0;  ///< between a tick and its label, a label and a title
inline constexpr double axis_width = 0.8;
inline constexpr double data_line_width = 1.5;
inline constexpr double marker_size = 6.0;

}  // namespace tarvona::figure::style
