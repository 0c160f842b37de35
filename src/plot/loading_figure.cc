/*
 * Draws one loading plot, with each variable as a point at its loadings on two factors. The axes
 * are square and symmetric about 0, and they reach past the largest loading. The titles take their
 * room first; when the classes cover every variable, a class legend then takes the right side, and
 * the axes get what is left. Reference lines, the unit circle, leader lines, markers and labels
 * follow in that order, so labels lie over the markers.
 */
#include "plot/loading_figure.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "figure/axes.h"
#include "figure/label_placement.h"
#include "figure/legend.h"
#include "figure/style.h"
#include "figure/titles.h"
#include "plot/run_files.h"

namespace tarvona::plot {

using namespace figure;

void draw_loadings(canvas& target, const loading_input& input) {
  const matrix& pattern = *input.pattern;
  const int n = pattern.nrows();
  std::vector<std::string> labels;
  // Starting at 1 keeps the whole unit circle inside the plot even when every loading is smaller.
  double largest = 1.0;
  for (int i = 0; i < n; ++i) {
    labels.push_back(plain_label(pattern.getrowlab(i)));
    largest =
        std::max({largest, std::fabs(pattern.at(i, input.first)), std::fabs(pattern.at(i, input.second))});
  }
  // Colouring is all or nothing: a single variable missing from the classes leaves every point in
  // the first category colour.
  const bool coloured = input.classes && input.classes->covers(labels);

  const std::string across = pattern.getcollab(input.first);
  const std::string up = pattern.getcollab(input.second);
  rect room = draw_titles(
      target,
      {style::margin, style::margin, target.width() - 2 * style::margin, target.height() - 2 * style::margin},
      input.data_name + ": loadings, " + across + " and " + up, input.subtitle);

  // A class legend goes to the right of the plot, where it hides nothing.
  std::vector<int> present;
  std::optional<legend> key;
  if (coloured) {
    for (const std::string& label : labels) {
      const int value = *input.classes->find(label);
      if (std::find(present.begin(), present.end(), value) == present.end()) present.push_back(value);
    }
    key.emplace(input.classes->legend_entries(present), "Class (" + input.classes->column() + ")");
    const size box = key->measure(target);
    key->draw(target, {room.right() - box.width, room.y});
    // The legend's width and two gaps are taken from the room before the axes are laid out, so the
    // plot shrinks rather than running under the legend.
    room.width -= box.width + 2 * style::gap;
  }

  // The 8% margin keeps the extreme points off the frame: a largest loading of 1.25 gives axes
  // from -1.35 to 1.35.
  const double limit = largest * 1.08;
  axes chart(target, room, make_fixed_axis(across, -limit, limit), make_fixed_axis(up, -limit, limit),
             std::nullopt, true);
  chart.draw_grid();
  const rect& area = chart.plot_area();
  const stroke guide{.colour = colours::reference, .width = 0.8, .dashed = true};
  target.line({chart.x(0), area.y}, {chart.x(0), area.bottom()}, guide);
  target.line({area.x, chart.y(0)}, {area.right(), chart.y(0)}, guide);
  // The radius is one loading unit measured on the x scale, so the circle marks loadings of length
  // 1.
  target.circle(chart.at(0, 0), chart.x(1) - chart.x(0), {.colour = colours::reference, .width = 0.8});

  std::vector<label_request> requests;
  std::vector<point> points;
  for (int i = 0; i < n; ++i) {
    const point p = chart.at(pattern.at(i, input.first), pattern.at(i, input.second));
    points.push_back(p);
    requests.push_back({p, target.text_size(labels[i], style::point_label)});
  }
  // Past most_labelled_variables no labels are placed, and `placed` stays empty, so every later
  // use of it is guarded by `labelled`.
  const bool labelled = n <= most_labelled_variables;
  const std::vector<placed_label> placed =
      labelled ? place_labels(requests, area.grown(-2), {}, style::marker_size) : std::vector<placed_label>{};
  for (int i = 0; labelled && i < n; ++i) {
    // A label pushed away from its point gets a thin leader line to the nearest point of its box,
    // found by clamping the point into the box.
    if (placed[i].far_from_anchor) {
      const rect& box = placed[i].box;
      const point nearest{std::clamp(points[i].x, box.x, box.right()),
                          std::clamp(points[i].y, box.y, box.bottom())};
      target.line(points[i], nearest, {.colour = colours::reference, .width = 0.5});
    }
  }
  for (int i = 0; i < n; ++i) {
    // find is dereferenced only when `coloured`, where covers has already shown that every label
    // has a class.
    const rgb colour = coloured ? input.classes->colour(*input.classes->find(labels[i])) : category_colour(0);
    target.marker(points[i], marker_shape::circle, style::marker_size, colour);
  }
  for (int i = 0; labelled && i < n; ++i) {
    target.text(labels[i], {placed[i].box.x, placed[i].box.y}, style::point_label, colours::text,
                align_x::left, align_y::top);
  }
  // The axes are drawn last, over the points.
  chart.draw();
}

}  // namespace tarvona::plot
