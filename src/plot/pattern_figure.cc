#include "plot/pattern_figure.h"

#include <algorithm>
#include <cmath>

#include "figure/colour_bar.h"
#include "figure/colour_scale.h"
#include "figure/style.h"
#include "figure/ticks.h"
#include "figure/titles.h"
#include "plot/run_files.h"

namespace tarvona::plot {

using namespace figure;

namespace {

// Cells big enough for "-0.00" at the cell font; long patterns get shorter
// rows, and lose their numbers, then their labels, when the rows get too
// thin to hold them.
struct pattern_layout {
  double label_width = 0;
  double header_height = 0;
  double cell_width = 0;
  double cell_height = 0;
  double bar_width = 0;
  bool numbers = true;
  bool labels = true;
  double title_height = 0;
  double width = 0;
  double height = 0;
};

constexpr double tallest_cells = 1400.0;

double scale_limit(const matrix& pattern) {
  double largest = 0.0;
  for (int i = 0; i < pattern.nrows(); ++i) {
    for (int j = 0; j < pattern.ncols(); ++j) largest = std::max(largest, std::fabs(pattern.at(i, j)));
  }
  // Loadings lie within +-1 but for Heywood cases; keep the scale there so
  // that colours mean the same in every figure.
  return largest <= 1.0 ? 1.0 : std::ceil(largest * 2.0) / 2.0;
}

double bar_height(const matrix& pattern, const pattern_layout& layout) {
  return std::clamp(pattern.nrows() * layout.cell_height, 100.0, 220.0);
}

pattern_layout lay_out(canvas& target, const pattern_input& input) {
  pattern_layout layout;
  const matrix& pattern = input.pattern;
  for (int i = 0; i < pattern.nrows(); ++i) {
    layout.label_width = std::max(
        layout.label_width, target.text_size(plain_label(pattern.getrowlab(i)), style::tick_label).width);
  }
  double widest_header = target.text_size("-0.00", style::cell).width + 8;
  for (int j = 0; j < pattern.ncols(); ++j) {
    widest_header =
        std::max(widest_header, target.text_size(pattern.getcollab(j), style::tick_label).width + 6);
  }
  layout.cell_width = std::max(40.0, widest_header);
  layout.header_height = target.text_size("Factor", style::tick_label).height + style::gap;
  layout.cell_height = 14.0;
  if (pattern.nrows() * layout.cell_height > tallest_cells) {
    layout.cell_height = std::max(1.5, tallest_cells / pattern.nrows());
    layout.numbers = layout.cell_height >= 11.0;
    layout.labels = layout.cell_height >= 7.0;
  }
  if (!layout.labels) layout.label_width = 0;
  layout.bar_width = colour_bar(diverging_scale(scale_limit(pattern)), "Loading").width(target);
  layout.title_height = target.text_size(input.data_name, style::title).height +
                        target.text_size(input.subtitle, style::subtitle).height + 2 * style::gap;
  const double grid_width = pattern.ncols() * layout.cell_width;
  layout.width =
      2 * style::margin + layout.label_width + style::gap + grid_width + 4 * style::gap + layout.bar_width;
  const std::string title = input.data_name + ": loading pattern";
  layout.width =
      std::max({layout.width, target.text_size(title, style::title).width + 2 * style::margin,
                target.text_size(input.subtitle, style::subtitle).width + 2 * style::margin, 300.0});
  // The colour bar's lowest label is centred on its bottom edge: half of it
  // hangs below.
  layout.height = 2 * style::margin + layout.title_height + layout.header_height +
                  std::max(pattern.nrows() * layout.cell_height, bar_height(pattern, layout)) +
                  target.text_size("0", style::tick_label).height / 2;
  return layout;
}

}  // namespace

size pattern_size(canvas& measure, const pattern_input& input) {
  const pattern_layout layout = lay_out(measure, input);
  return {std::ceil(layout.width), std::ceil(layout.height)};
}

void draw_pattern(canvas& target, const pattern_input& input) {
  const matrix& pattern = input.pattern;
  const pattern_layout layout = lay_out(target, input);
  const rect room = draw_titles(
      target,
      {style::margin, style::margin, target.width() - 2 * style::margin, target.height() - 2 * style::margin},
      input.data_name + ": loading pattern", input.subtitle);
  const double grid_width = pattern.ncols() * layout.cell_width;
  const double content_width =
      layout.label_width + style::gap + grid_width + 4 * style::gap + layout.bar_width;
  const double left =
      room.x + std::max(0.0, (room.width - content_width) / 2) + layout.label_width + style::gap;
  const double top = room.y + layout.header_height;
  const diverging_scale scale(scale_limit(pattern));

  for (int j = 0; j < pattern.ncols(); ++j) {
    target.text(pattern.getcollab(j), {left + (j + 0.5) * layout.cell_width, top - style::gap},
                style::tick_label, colours::text, align_x::centre, align_y::bottom);
  }
  for (int i = 0; i < pattern.nrows(); ++i) {
    const double y = top + i * layout.cell_height;
    if (layout.labels) {
      target.text(plain_label(pattern.getrowlab(i)), {left - style::gap, y + layout.cell_height / 2},
                  style::tick_label, colours::text, align_x::right, align_y::middle);
    }
    for (int j = 0; j < pattern.ncols(); ++j) {
      const rect cell{left + j * layout.cell_width, y, layout.cell_width, layout.cell_height};
      const double value = pattern.at(i, j);
      const rgb ground = scale(value);
      // Each cell reaches a little under its right and lower neighbours,
      // which are drawn after it, so that no seam of the ground shows.
      const double overlap_x = j + 1 < pattern.ncols() ? 0.5 : 0.0;
      const double overlap_y = i + 1 < pattern.nrows() ? 0.5 : 0.0;
      target.fill_rectangle({cell.x, cell.y, cell.width + overlap_x, cell.height + overlap_y}, ground);
      if (layout.numbers) {
        target.text(tick_label(value, 2), cell.centre(), style::cell, text_colour_on(ground), align_x::centre,
                    align_y::middle);
      }
    }
  }

  // Each group (a marked row and the rows up to the next marked one) gets a
  // separating line above it and an outline round its cells in the column
  // of the factor it belongs to.
  const stroke separator{.colour = colours::text, .width = 1.2};
  for (int first = 0; first < pattern.nrows();) {
    int end = first + 1;
    while (end < pattern.nrows() && !starts_group(pattern.getrowlab(end))) ++end;
    const double y0 = top + first * layout.cell_height;
    const double y1 = top + end * layout.cell_height;
    if (first > 0) target.line({left, y0}, {left + grid_width, y0}, separator);
    const int column = pattern.maxabs_col(first);
    target.stroke_rectangle({left + column * layout.cell_width, y0, layout.cell_width, y1 - y0}, separator);
    first = end;
  }
  target.stroke_rectangle({left, top, grid_width, pattern.nrows() * layout.cell_height},
                          {.colour = colours::axis, .width = style::axis_width});

  colour_bar(scale, "Loading")
      .draw(target, {left + grid_width + 4 * style::gap, top - layout.header_height, layout.bar_width,
                     bar_height(pattern, layout) + layout.header_height});
}

}  // namespace tarvona::plot
