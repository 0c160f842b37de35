// The loading pattern as a heat map: variables in rows, in the sorted order
// of the report with its factor groups separated and each group's own
// factor outlined, factors in columns, each cell coloured by its loading on
// a diverging scale centred on 0 and printing the loading to two decimals.
#pragma once

#include <string>

#include "figure/canvas.h"
#include "figure/geometry.h"
#include "matrix/matrix.h"

namespace tarvona::plot {

struct pattern_input {
  std::string data_name;
  std::string subtitle;  ///< the analysis, and which solution is shown
  matrix pattern{0, 0};  ///< sorted, group-break markers on the first row of each group
};

/// The figure's size for this pattern.
figure::size pattern_size(figure::canvas& measure, const pattern_input& input);
void draw_pattern(figure::canvas& target, const pattern_input& input);

}  // namespace tarvona::plot
