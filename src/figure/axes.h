// A chart's plot area with its axes: the area is laid out inside a frame so
// that tick labels and axis titles fit (measured with the real font), the
// data ranges map linearly onto it, and draw() adds the frame, ticks, tick
// labels and titles. An optional second y axis on the right has ticks and a
// title of its own.
//
//   axes chart(figure, frame, make_axis("Factor", 1, 12, true), make_axis("Eigenvalue", 0, 4.2));
//   chart.draw_grid();
//   figure.polyline(..., with chart.at(x, y) ...);
//   chart.draw();
#pragma once

#include <optional>
#include <string>

#include "figure/canvas.h"
#include "figure/geometry.h"
#include "figure/ticks.h"

namespace tarvona::figure {

/// A linear map from data values to positions on the page.
struct linear_scale {
  double domain_low = 0.0;
  double domain_high = 1.0;
  double range_low = 0.0;
  double range_high = 1.0;
  double operator()(double value) const {
    return range_low + (value - domain_low) / (domain_high - domain_low) * (range_high - range_low);
  }
};

/// One axis: its title, ticks and the span of data it shows.
struct axis {
  std::string title;
  tick_set ticks;
  double low = 0.0;
  double high = 1.0;
};

/// An axis spanning the nice ticks that cover [low, high]; `whole_numbers`
/// keeps the tick step a whole number.
axis make_axis(std::string title, double low, double high, bool whole_numbers = false, int wanted_ticks = 6);
/// An axis spanning exactly [low, high] with the nice ticks inside it.
axis make_fixed_axis(std::string title, double low, double high, bool whole_numbers = false,
                     int wanted_ticks = 6);

class axes {
 public:
  /// Lays out the plot area inside `frame`. With `equal_aspect`, one unit is
  /// as long on both axes and the area is centred in the room there is.
  axes(canvas& target, const rect& frame, axis x, axis y, std::optional<axis> y_right = std::nullopt,
       bool equal_aspect = false);

  const rect& plot_area() const { return area_; }
  double x(double value) const { return x_scale_(value); }
  double y(double value) const { return y_scale_(value); }
  double y_right(double value) const { return y_right_scale_(value); }
  point at(double x_value, double y_value) const { return {x(x_value), y(y_value)}; }

  /// Light grid lines at the ticks, to be drawn before the data.
  void draw_grid();
  /// The frame, ticks, tick labels and axis titles, drawn after the data.
  void draw();

 private:
  canvas& target_;
  axis x_axis_;
  axis y_axis_;
  std::optional<axis> y_right_axis_;
  rect area_;
  linear_scale x_scale_;
  linear_scale y_scale_;
  linear_scale y_right_scale_;
};

}  // namespace tarvona::figure
