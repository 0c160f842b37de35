/*
 * Lays out and paints the framed legend box. measure adds up a title row and one row per entry,
 * each as tall as its label's text, and draw walks the same rows from top to bottom, so the
 * painted box matches the measured one. draw_in_best_corner measures first, scores nine placements
 * against the obstacles and then calls draw at the chosen one.
 */
#include "figure/legend.h"

#include <algorithm>

#include "figure/style.h"

namespace tarvona::figure {
namespace {

// Space between the frame and its contents on each side; measure counts it twice in each
// dimension.
constexpr double padding = 5.0;
// Width kept for the symbol at the left of each row; the label starts this much plus style::gap to
// the right of the inner edge.
constexpr double symbol_width = 18.0;
// Space below each row; measure takes the last one back off so that only the padding follows the
// last row.
constexpr double row_gap = 2.0;

}  // namespace

legend::legend(std::vector<legend_entry> entries, std::string title)
    : entries_(std::move(entries)), title_(std::move(title)) {}

size legend::measure(canvas& target) const {
  double width = 0.0;
  double height = 0.0;
  // Without a title, width starts at zero and grows only with the entries; with neither a title
  // nor entries the box comes out 10 wide and 8 high.
  if (!title_.empty()) {
    const size title_size = target.text_size(title_, style::legend);
    width = title_size.width;
    height = title_size.height + row_gap;
  }
  for (const legend_entry& entry : entries_) {
    const size label = target.text_size(entry.label, style::legend);
    width = std::max(width, symbol_width + style::gap + label.width);
    height += label.height + row_gap;
  }
  // Example: a title and two labels, each 10 high, give 12 + 12 + 12 - 2 = 34, plus 10 of padding,
  // so 44 in all.
  return {width + 2 * padding, height - row_gap + 2 * padding};
}

void legend::draw(canvas& target, point top_left) const {
  // The frame takes its size from measure, and each row's text is measured again below, so the
  // rows land where measure counted them.
  const size box = measure(target);
  const rect frame{top_left.x, top_left.y, box.width, box.height};
  target.fill_rectangle(frame, colours::white);
  target.stroke_rectangle(frame, {.colour = colours::reference, .width = 0.6});
  double y = top_left.y + padding;
  const double x = top_left.x + padding;
  if (!title_.empty()) {
    target.text(title_, {x, y}, style::legend, colours::text, align_x::left, align_y::top);
    y += target.text_size(title_, style::legend).height + row_gap;
  }
  for (const legend_entry& entry : entries_) {
    const double row_height = target.text_size(entry.label, style::legend).height;
    // Line, marker and label all sit on this middle line of the row.
    const double middle = y + row_height / 2;
    const point centre{x + symbol_width / 2, middle};
    switch (entry.symbol) {
      case legend_symbol::swatch:
        // The swatch sits 3 in from each side of the symbol space and 1 in from the row's top and
        // bottom.
        target.fill_rectangle({x + 3, y + 1, symbol_width - 6, row_height - 2}, entry.colour);
        break;
      case legend_symbol::line:
      case legend_symbol::line_and_marker:
        target.line({x, middle}, {x + symbol_width, middle},
                    {.colour = entry.colour, .width = style::data_line_width, .dashed = entry.dashed});
        // A plain line stops here; line_and_marker falls through and also draws the marker over
        // the middle of the line.
        if (entry.symbol == legend_symbol::line) break;
        [[fallthrough]];
      case legend_symbol::marker:
        target.marker(centre, entry.shape, style::marker_size, entry.colour);
        break;
    }
    target.text(entry.label, {x + symbol_width + style::gap, middle}, style::legend, colours::text,
                align_x::left, align_y::middle);
    y += row_height + row_gap;
  }
}

rect legend::draw_in_best_corner(canvas& target, const rect& area, const std::vector<rect>& obstacles) const {
  const size box = measure(target);
  const double inset = 6.0;
  const double left = area.x + inset;
  // right and bottom put the box's far edge one inset from the area's edge; the centre values put
  // it at the middle of the area.
  const double right = area.right() - inset - box.width;
  const double centre_x = area.x + (area.width - box.width) / 2;
  const double top = area.y + inset;
  const double bottom = area.bottom() - inset - box.height;
  const double middle = area.y + (area.height - box.height) / 2;
  // Corners first, then the middles of the sides, then the centre.
  const point places[] = {{right, top},    {left, top},        {right, bottom},
                          {left, bottom},  {right, middle},    {left, middle},
                          {centre_x, top}, {centre_x, bottom}, {centre_x, middle}};
  rect best{};
  double best_cover = -1.0;
  for (const point& place : places) {
    const rect candidate{place.x, place.y, box.width, box.height};
    double cover = 0.0;
    for (const rect& obstacle : obstacles) cover += overlap_area(candidate, obstacle);
    // A negative best_cover means no candidate yet, so the first place is always taken; after that
    // only a strictly smaller cover replaces it, so on a tie the earlier place in the list wins.
    if (best_cover < 0 || cover < best_cover) {
      best = candidate;
      best_cover = cover;
    }
    // A place with no overlap cannot be beaten, so the search stops at the first one.
    if (cover == 0.0) break;
  }
  draw(target, {best.x, best.y});
  return best;
}

}  // namespace tarvona::figure
