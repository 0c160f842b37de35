/*
 * Draws the scree plot into an image file whose format follows from the file name. chart_series
 * picks the lines: observed and simulated components, plus common factors when they were computed.
 * draw_scree_chart opens a canvas and sets titles and axes from the range of all series. It then
 * draws each line, a dashed reference at eigenvalue 1 and a legend placed among boxes sampled
 * along the lines, and finishes the file. Failures in format detection, opening or finishing throw
 * check_error.
 */
#include "check/scree_chart.h"

#include <algorithm>
#include <vector>

#include "check/check_error.h"
#include "figure/axes.h"
#include "figure/canvas.h"
#include "figure/legend.h"
#include "figure/style.h"
#include "figure/titles.h"
#include "text/number_text.h"

namespace tarvona {

namespace {

using namespace figure;

constexpr double chart_width = 540;
constexpr double chart_height = 380;

// values points into check_results, so a series may not outlive the results it was built from.
struct series {
  std::string label;
  const Eigen::VectorXd* values;
  rgb colour;
  bool dashed;
  marker_shape shape;
};

// The component series always come first in colour 0 with circles; the common-factor series follow
// in colour 1 with squares only when parallel_factors is not negative.
std::vector<series> chart_series(const check_results& results, const std::string& quantile) {
  std::vector<series> all = {
      {"Components, observed", &results.eigenvalues, category_colour(0), false, marker_shape::circle},
      {"Components, simulated " + quantile, &results.parallel.components, category_colour(0), true,
       marker_shape::circle},
  };
  if (results.parallel_factors >= 0) {
    all.push_back({"Common factors, observed", &results.reduced_eigenvalues, category_colour(1), false,
                   marker_shape::square});
    all.push_back({"Common factors, simulated " + quantile, &results.parallel.factors, category_colour(1),
                   true, marker_shape::square});
  }
  return all;
}

}  // namespace

void draw_scree_chart(const check_results& results, const check_options& options,
                      const std::string& file_name) {
  if (!results.analysable()) throw check_error("no scree plot: fewer than two variables vary");
  image_format format = image_format::svg;
  std::string error;
  if (!image_format_of_path(file_name, &format, &error)) throw check_error(error);
  canvas figure;
  if (!figure.open(file_name, format, chart_width, chart_height, &error)) throw check_error(error);

  const std::string quantile = "(quantile " + std::string(format_general(options.quantile, 6).view()) + ")";
  const std::vector<series> all = chart_series(results, quantile);
  const int count = static_cast<int>(results.eigenvalues.size());
  // Starting at 0 and 1 keeps both in range, so the reference line at eigenvalue 1 is always
  // inside the axis.
  double low = 0.0;
  double high = 1.0;
  for (const series& line : all) {
    low = std::min(low, line.values->minCoeff());
    high = std::max(high, line.values->maxCoeff());
  }

  const rect room = draw_titles(
      figure,
      {style::margin, style::margin, chart_width - 2 * style::margin, chart_height - 2 * style::margin},
      "Scree plot of " + results.data.file_name,
      "Parallel analysis: " + std::to_string(options.iterations) + " random data sets of " +
          std::to_string(results.data.observations) + " x " + std::to_string(count) + ", seed " +
          std::to_string(options.seed));
  // Half a factor of room at either end, so that no marker sits on the frame.
  const axis factors = make_fixed_axis("Factor number", 0.5, count + 0.5, true);
  // The axis gets 4% of the range on each side: low 0 and high 5 give -0.2 to 5.2.
  const double headroom = 0.04 * (high - low);
  axes chart(figure, room, factors, make_axis("Eigenvalue", low - headroom, high + headroom));
  chart.draw_grid();
  // tarvona's default rule: eigenvalues of at least 1.
  figure.line(chart.at(factors.low, 1.0), chart.at(factors.high, 1.0),
              {.colour = colours::reference, .width = 0.8, .dashed = true});

  std::vector<rect> obstacles;
  std::vector<legend_entry> entries;
  for (const series& line : all) {
    std::vector<point> points;
    // Eigenvalue k is drawn at factor number k + 1, and each series is read for the same count of
    // points.
    for (int k = 0; k < count; ++k) points.push_back(chart.at(k + 1, (*line.values)(k)));
    figure.polyline(points, {.colour = line.colour, .width = style::data_line_width, .dashed = line.dashed});
    for (std::size_t i = 0; i < points.size(); ++i) {
      // Markers go only on the solid, observed lines; the simulated ones are dashed lines alone.
      if (!line.dashed) figure.marker(points[i], line.shape, style::marker_size, line.colour);
      // The legend avoids the lines: sample points along each segment.
      if (i + 1 == points.size()) break;
      // Eight samples per segment, at t = 0, 1/8, … 7/8, each a 6 by 6 box centred on its point;
      // the segment's end is the next segment's start.
      for (int step = 0; step < 8; ++step) {
        const double t = step / 8.0;
        const point at{points[i].x + t * (points[i + 1].x - points[i].x),
                       points[i].y + t * (points[i + 1].y - points[i].y)};
        obstacles.push_back({at.x - 3, at.y - 3, 6, 6});
      }
    }
    entries.push_back({line.label, line.colour,
                       line.dashed ? legend_symbol::line : legend_symbol::line_and_marker, line.shape,
                       line.dashed});
  }
  entries.push_back({"Eigenvalue 1 (tarvona's default rule)", colours::reference, legend_symbol::line,
                     marker_shape::circle, true});
  chart.draw();
  // The legend is drawn after the chart and given the plot area and the sampled boxes to keep
  // clear of.
  legend(entries).draw_in_best_corner(figure, chart.plot_area(), obstacles);
  if (!figure.finish(&error)) throw check_error(error);
}

}  // namespace tarvona
