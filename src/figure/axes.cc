/*
 * Lays out and draws a plot's axes on a canvas. make_axis sets the range to the ticks' first and
 * last values, while make_fixed_axis keeps the range it is given. The axes constructor measures
 * tick labels and titles to find the margins, fixes the plot area inside the frame, shrinking one
 * side when equal aspect is asked, and sets linear scales from data values to canvas positions.
 * draw_grid and draw rely on that area and those scales, and draw only the ticks that lie inside
 * an axis's range.
 */
#include "figure/axes.h"

#include <algorithm>
#include <numbers>

#include "figure/style.h"

namespace tarvona::figure {
namespace {

bool inside(double value, const axis& on) {
  // The slack is a billionth of the range, so a tick that rounding leaves just past an end still
  // counts: for 0 to 10, 10.000000005 is inside.
  const double slack = (on.high - on.low) * 1e-9;
  return value >= on.low - slack && value <= on.high + slack;
}

// Only the labels of ticks in range count, the same ticks draw shows, so the reserved room matches
// what is drawn.
double widest_label(canvas& target, const axis& of) {
  double widest = 0.0;
  for (std::size_t i = 0; i < of.ticks.values.size(); ++i) {
    if (inside(of.ticks.values[i], of)) {
      widest = std::max(widest, target.text_size(of.ticks.labels[i], style::tick_label).width);
    }
  }
  return widest;
}

// Room a vertical axis needs beside the plot area: ticks, labels, title.
double vertical_axis_room(canvas& target, const axis& of) {
  double room = style::tick_length + style::gap + widest_label(target, of);
  if (!of.title.empty()) room += style::gap + target.text_size(of.title, style::axis_title).height;
  return room;
}

}  // namespace

axis make_axis(std::string title, double low, double high, bool whole_numbers, int wanted_ticks) {
  axis made;
  made.title = std::move(title);
  made.ticks =
      whole_numbers ? whole_number_ticks(low, high, wanted_ticks) : nice_ticks(low, high, wanted_ticks);
  // Unlike make_fixed_axis, the range is taken from the ticks' ends rather than from low and high.
  made.low = made.ticks.first();
  made.high = made.ticks.last();
  return made;
}

axis make_fixed_axis(std::string title, double low, double high, bool whole_numbers, int wanted_ticks) {
  axis made;
  made.title = std::move(title);
  made.ticks =
      whole_numbers ? whole_number_ticks(low, high, wanted_ticks) : nice_ticks(low, high, wanted_ticks);
  // Ticks outside this range are kept in the list but skipped by inside() when drawing.
  made.low = low;
  made.high = high;
  return made;
}

axes::axes(canvas& target, const rect& frame, axis x, axis y, std::optional<axis> y_right, bool equal_aspect)
    : target_(target), x_axis_(std::move(x)), y_axis_(std::move(y)), y_right_axis_(std::move(y_right)) {
  const double label_height = target.text_size("0", style::tick_label).height;
  const double left = vertical_axis_room(target, y_axis_);
  // The last x tick label is centred on the right edge: half of it sticks out.
  double right = target.text_size(x_axis_.ticks.labels.back(), style::tick_label).width / 2 + style::gap;
  if (y_right_axis_) right = std::max(right, vertical_axis_room(target, *y_right_axis_));
  double bottom = style::tick_length + style::gap + label_height;
  if (!x_axis_.title.empty())
    bottom += style::gap + target.text_size(x_axis_.title, style::axis_title).height;
  const double top = label_height / 2;
  // The width and height are clamped to at least 1, so a frame too small for its margins still
  // yields a positive area for the scales.
  area_ = {frame.x + left, frame.y + top, std::max(1.0, frame.width - left - right),
           std::max(1.0, frame.height - top - bottom)};
  if (equal_aspect) {
    const double x_units = x_axis_.high - x_axis_.low;
    const double y_units = y_axis_.high - y_axis_.low;
    // per_unit takes the tighter direction. For an area of 400 x 300 with an x range of 2 and a y
    // range of 1 it is min(200, 300) = 200, so the area becomes 400 x 200, centred with a vertical
    // offset of 50.
    const double per_unit = std::min(area_.width / x_units, area_.height / y_units);
    const double width = per_unit * x_units;
    const double height = per_unit * y_units;
    area_ = {area_.x + (area_.width - width) / 2, area_.y + (area_.height - height) / 2, width, height};
  }
  x_scale_ = {x_axis_.low, x_axis_.high, area_.x, area_.right()};
  // Low maps to the area's bottom and high to its top, since canvas y grows downward.
  y_scale_ = {y_axis_.low, y_axis_.high, area_.bottom(), area_.y};
  if (y_right_axis_) y_right_scale_ = {y_right_axis_->low, y_right_axis_->high, area_.bottom(), area_.y};
}

void axes::draw_grid() {
  const stroke grid{.colour = colours::grid, .width = 0.6};
  for (double value : x_axis_.ticks.values) {
    if (inside(value, x_axis_)) target_.line({x(value), area_.y}, {x(value), area_.bottom()}, grid);
  }
  for (double value : y_axis_.ticks.values) {
    if (inside(value, y_axis_)) target_.line({area_.x, y(value)}, {area_.right(), y(value)}, grid);
  }
}

void axes::draw() {
  const stroke line{.colour = colours::axis, .width = style::axis_width};
  target_.stroke_rectangle(area_, line);
  const double label_height = target_.text_size("0", style::tick_label).height;

  for (std::size_t i = 0; i < x_axis_.ticks.values.size(); ++i) {
    const double value = x_axis_.ticks.values[i];
    if (!inside(value, x_axis_)) continue;
    const double at = x(value);
    target_.line({at, area_.bottom()}, {at, area_.bottom() + style::tick_length}, line);
    target_.text(x_axis_.ticks.labels[i], {at, area_.bottom() + style::tick_length + style::gap},
                 style::tick_label, colours::text, align_x::centre, align_y::top);
  }
  if (!x_axis_.title.empty()) {
    target_.text(
        x_axis_.title,
        {area_.x + area_.width / 2, area_.bottom() + style::tick_length + 2 * style::gap + label_height},
        style::axis_title, colours::text, align_x::centre, align_y::top);
  }

  // Shared by the left and right axes: outward is -1 on the left, so ticks and labels point away
  // from the plot area on either side.
  const auto draw_vertical = [&](const axis& of, const linear_scale& scale, bool on_right) {
    const double edge = on_right ? area_.right() : area_.x;
    const double outward = on_right ? 1.0 : -1.0;
    for (std::size_t i = 0; i < of.ticks.values.size(); ++i) {
      const double value = of.ticks.values[i];
      if (!inside(value, of)) continue;
      const double at = scale(value);
      target_.line({edge, at}, {edge + outward * style::tick_length, at}, line);
      target_.text(of.ticks.labels[i], {edge + outward * (style::tick_length + style::gap), at},
                   style::tick_label, colours::text, on_right ? align_x::left : align_x::right,
                   align_y::middle);
    }
    if (!of.title.empty()) {
      // The title sits beyond the widest in-range label, matching the room vertical_axis_room
      // reserved in the constructor.
      const double offset = style::tick_length + 2 * style::gap + widest_label(target_, of);
      // Read from bottom to top on both sides, so the text's top faces left:
      // on the left its bottom touches the anchor, on the right its top.
      target_.text(of.title, {edge + outward * offset, area_.y + area_.height / 2}, style::axis_title,
                   colours::text, align_x::centre, on_right ? align_y::top : align_y::bottom,
                   std::numbers::pi / 2);
    }
  };
  draw_vertical(y_axis_, y_scale_, false);
  if (y_right_axis_) draw_vertical(*y_right_axis_, y_right_scale_, true);
}

}  // namespace tarvona::figure
