/*
 * Draws the key for a diverging scale. width() measures the widest tick label and the title so a
 * chart can leave room, and draw() stacks the title, a bar of 64 colour bands from +limit at the
 * top to -limit at the bottom, its outline, and ticks labelled on the right. Both take ticks from
 * nice_ticks over [-limit, limit].
 */
#include "figure/colour_bar.h"

#include <algorithm>

#include "figure/style.h"
#include "figure/ticks.h"

namespace tarvona::figure {
namespace {

constexpr double bar_width = 12.0;
constexpr int steps = 64;

}  // namespace

colour_bar::colour_bar(const diverging_scale& scale, std::string title)
    : scale_(scale), title_(std::move(title)) {}

double colour_bar::width(canvas& target) const {
  const tick_set ticks = nice_ticks(-scale_.limit(), scale_.limit(), 5);
  double widest = 0.0;
  for (const std::string& label : ticks.labels) {
    widest = std::max(widest, target.text_size(label, style::tick_label).width);
  }
  // The bar needs room for itself, a tick, the gap and the widest label, or for the title if that
  // is wider.
  const double labelled = bar_width + style::tick_length + style::gap + widest;
  return std::max(labelled, target.text_size(title_, style::legend).width);
}

void colour_bar::draw(canvas& target, const rect& area) const {
  // Room for the title and for the top tick label, centred on the bar's top edge.
  const double title_height = title_.empty() ? 0.0
                                             : target.text_size(title_, style::legend).height + style::gap +
                                                   target.text_size("0", style::tick_label).height / 2;
  if (!title_.empty()) {
    target.text(title_, {area.x, area.y}, style::legend, colours::text, align_x::left, align_y::top);
  }
  const rect bar{area.x, area.y + title_height, bar_width, area.height - title_height};
  // Bands from the top (+limit) down, each a little taller than its share so
  // that no hairline of the ground shows between them.
  const double band = bar.height / steps;
  for (int i = 0; i < steps; ++i) {
    // Each band takes the value at its centre: band 0 gets limit × (1 − 1/64), and the last band
    // gets −limit × (1 − 1/64).
    const double value = scale_.limit() * (1.0 - (2.0 * i + 1.0) / steps);
    target.fill_rectangle({bar.x, bar.y + i * band, bar.width, band + (i + 1 < steps ? 0.5 : 0.0)},
                          scale_(value));
  }
  const stroke line{.colour = colours::axis, .width = style::axis_width};
  target.stroke_rectangle(bar, line);
  const tick_set ticks = nice_ticks(-scale_.limit(), scale_.limit(), 5);
  for (std::size_t i = 0; i < ticks.values.size(); ++i) {
    const double value = ticks.values[i];
    // Nice ticks can reach past the limit, and such ticks would fall outside the bar, so they are
    // skipped. The tolerance keeps ticks that sit on the limit up to rounding.
    if (value < -scale_.limit() - 1e-12 || value > scale_.limit() + 1e-12) continue;
    // +limit maps to the bar's top, 0 to its middle and −limit to its bottom.
    const double y = bar.y + (scale_.limit() - value) / (2 * scale_.limit()) * bar.height;
    target.line({bar.right(), y}, {bar.right() + style::tick_length, y}, line);
    target.text(ticks.labels[i], {bar.right() + style::tick_length + style::gap, y}, style::tick_label,
                colours::text, align_x::left, align_y::middle);
  }
}

}  // namespace tarvona::figure
