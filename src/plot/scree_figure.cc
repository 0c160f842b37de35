/*
 * Draws a scree figure onto a canvas and decides when the program's default minimum eigenvalue can
 * be shown for a run. draw_scree works in a fixed order. It draws the titles first, then fits the
 * factor, eigenvalue and cumulative-percent axes into the room left over, then draws the grid.
 * Next come the data lines and markers, clipped to the plot area. After that chart.draw() runs,
 * and last the legend is placed in a corner away from the points and segments it collected.
 * default_minimum only returns a value when the retained count is consistent with the default
 * limit, and that value then feeds the dashed reference line.
 */
#include "plot/scree_figure.h"

#include <algorithm>
#include <vector>

#include "figure/axes.h"
#include "figure/legend.h"
#include "figure/style.h"
#include "figure/titles.h"
#include "text/number_text.h"

namespace tarvona::plot {

using namespace figure;

// Example: eigenvalues {3.2, 1.4, 0.9}, retained 2, default 1. values[1] = 1.4 reaches 1 and
// values[2] = 0.9 does not, so the result is {1, false}. With retained 3 only values[2] = 0.9 is
// checked, it is below 1, and the result is nothing.
std::optional<minimum_eigenvalue> default_minimum(const eigenvalue_table& table, int retained,
                                                  double default_value) {
  const int n = static_cast<int>(table.eigenvalues.size());
  // A retained count of 0 (not known) or one beyond the table gives nothing.
  if (retained < 1 || retained > n) return std::nullopt;
  if (table.eigenvalues[retained - 1] < default_value) return std::nullopt;
  // When every eigenvalue is retained there is no next eigenvalue to test, so only the lower check
  // applies.
  if (retained < n && table.eigenvalues[retained] >= default_value) return std::nullopt;
  // given stays false, which later makes the legend add "(default)".
  return minimum_eigenvalue{default_value, false};
}

void draw_scree(canvas& target, const scree_input& input) {
  const std::vector<double>& values = input.table.eigenvalues;
  const int n = static_cast<int>(values.size());
  const int retained = input.summary.retained;

  // The subtitle reads, for example, the analysis text followed by ", 12 variables, 3 factors
  // retained"; a Q-type run counts observations instead.
  std::string subtitle = input.summary.analysis_text() + ", " + std::to_string(n) +
                         (input.summary.q_type ? " observations" : " variables");
  subtitle += retained > 0
                  ? ", " + std::to_string(retained) + (retained == 1 ? " factor" : " factors") + " retained"
                  : ", retained factors not known";
  const rect room = draw_titles(
      target,
      {style::margin, style::margin, target.width() - 2 * style::margin, target.height() - 2 * style::margin},
      input.data_name + ": scree plot", subtitle);

  // Both limits start at 0, so the eigenvalue axis always includes zero; a negative eigenvalue
  // only lowers low.
  double low = 0.0;
  double high = 0.0;
  for (double value : values) {
    low = std::min(low, value);
    high = std::max(high, value);
  }
  // Raises the top so that the dashed minimum line cannot fall above the axis.
  if (input.minimum) high = std::max(high, input.minimum->value);
  // Headroom, so that the largest eigenvalue's marker is not cut by the frame.
  high += (high - low) * 0.04;
  // The right axis spans at least 0 to 100 and grows only if some cumulative value exceeds 100.
  double top_percent = 100.0;
  for (double value : input.table.cumulative) top_percent = std::max(top_percent, value);
  // The factor axis runs from 0.5 to n + 0.5, so factors 1 and n sit half a unit inside the frame.
  axes chart(target, room, make_fixed_axis("Factor", 0.5, n + 0.5, true, std::min(n, 12)),
             make_axis("Eigenvalue", low, high), make_axis("Cumulative % of total", 0.0, top_percent));
  chart.draw_grid();
  const rect& area = chart.plot_area();

  // Markers shrink when factors stand close together.
  const double spacing = chart.x(2) - chart.x(1);
  // Example: factors 2 pixels apart give 1.4, which is clamped up to 2.5. Wide spacing is capped
  // at style::marker_size.
  const double size = std::clamp(spacing * 0.7, 2.5, style::marker_size);
  const rgb eigen_colour = category_colour(0);
  // A lighter mix of the eigenvalue colour with white marks the eigenvalues of factors that were
  // not retained.
  const rgb dropped_colour = mix(eigen_colour, colours::white, 0.7);
  const rgb percent_colour = category_colour(1);

  std::vector<legend_entry> entries;
  std::vector<rect> obstacles;
  {
    // The guard limits drawing to the plot area until the block closes, which happens before
    // chart.draw().
    canvas::clip_guard clip(target, area);
    if (input.minimum) {
      const double y = chart.y(input.minimum->value);
      target.line({area.x, y}, {area.right(), y},
                  {.colour = colours::reference, .width = 1.0, .dashed = true});
    }
    std::vector<point> percent_line;
    std::vector<point> eigen_line;
    for (int i = 0; i < n; ++i) {
      // The cumulative percentages are placed on the right axis through y_right, and the
      // eigenvalues on the left axis through chart.at. cumulative must hold at least n entries.
      percent_line.push_back({chart.x(i + 1), chart.y_right(input.table.cumulative[i])});
      eigen_line.push_back(chart.at(i + 1, values[i]));
    }
    target.polyline(percent_line, {.colour = percent_colour, .width = 1.0, .dashed = true});
    for (const point& p : percent_line) target.marker(p, marker_shape::square, size * 0.75, percent_colour);
    target.polyline(eigen_line, {.colour = eigen_colour, .width = style::data_line_width});
    for (int i = 0; i < n; ++i) {
      // When the retained count is not known (0), every marker keeps the full colour.
      const bool kept = retained == 0 || i < retained;
      target.marker(eigen_line[i], marker_shape::circle, size, kept ? eigen_colour : dropped_colour);
    }
    // Each point gets an 8 x 8 box and each segment's midpoint a 6 x 6 box, so the legend's corner
    // choice avoids both markers and the lines between them.
    for (const std::vector<point>* line : {&percent_line, &eigen_line}) {
      for (std::size_t i = 0; i < line->size(); ++i) {
        const point p = (*line)[i];
        obstacles.push_back({p.x - 4, p.y - 4, 8, 8});
        if (i + 1 < line->size()) {
          const point q = (*line)[i + 1];
          obstacles.push_back({(p.x + q.x) / 2 - 3, (p.y + q.y) / 2 - 3, 6, 6});
        }
      }
    }
  }
  chart.draw();

  // "Factor not retained" only appears when some factor was actually dropped.
  if (retained > 0) {
    entries.push_back({"Retained factor", eigen_colour, legend_symbol::line_and_marker});
    if (retained < n) entries.push_back({"Factor not retained", dropped_colour, legend_symbol::marker});
  } else {
    entries.push_back({"Eigenvalue", eigen_colour, legend_symbol::line_and_marker});
  }
  entries.push_back(
      {"Cumulative %", percent_colour, legend_symbol::line_and_marker, marker_shape::square, true});
  if (input.minimum) {
    const std::string value(format_general(input.minimum->value, 3).view());
    entries.push_back({"Minimum eigenvalue " + value + (input.minimum->given ? "" : " (default)"),
                       colours::reference, legend_symbol::line, marker_shape::circle, true});
  }
  // The obstacles gathered inside the clipped block decide which corner of the plot area the
  // legend takes.
  legend(entries).draw_in_best_corner(target, area, obstacles);
}

}  // namespace tarvona::plot
