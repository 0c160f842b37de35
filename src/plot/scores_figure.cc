/*
 * Draws the score scatter in two passes over the score file. survey_scores reads it once for the
 * header, the score range, the count without finite scores and whether every observation has a
 * class; draw_scores takes that summary, sets up the titles, legend room and axes, and reads the
 * file again to plot each point. Both passes go through read_scores, which streams observations to
 * a callback and keeps only the first two scores of each. Drawing then proceeds as ground, points
 * clipped to the plot area, labels, chart.draw and finally the legend of the classes actually
 * seen.
 */
#include "plot/scores_figure.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "figure/axes.h"
#include "figure/label_placement.h"
#include "figure/legend.h"
#include "figure/point_raster.h"
#include "figure/style.h"
#include "figure/titles.h"
#include "plot/plot_error.h"
#include "text/number_text.h"
#include "text/token_reader.h"

namespace tarvona::plot {

using namespace figure;

namespace {

// Reads the score file: header, factor labels, then each observation's
// label and scores, handed to `visit` (label, first score, second score).
// The header's observation count must be met; a file that ends before is
// damaged.
void read_scores(const std::string& file_name, score_summary* header,
                 const std::function<void(std::string_view, double, double)>& visit) {
  token_reader reader(file_name);
  if (!reader.is_open()) throw plot_error{"cannot open " + file_name};
  // Each message names the file and the place where reading stopped.
  const auto damaged = [&](const std::string& where) {
    return plot_error{file_name + " is not a readable score file: it ends " + where};
  };
  std::string_view token;
  if (!reader.read(token)) throw damaged("before its header");
  const long long observations = to_integer(token);
  if (!reader.read(token)) throw damaged("before its header");
  const int factors = to_integer(token);
  // A file of zero observations is accepted; one with fewer than one factor is not.
  if (observations < 0 || factors < 1)
    throw plot_error{file_name + " is not a readable score file: its header is wrong"};
  header->observations = observations;
  header->factors = factors;
  // With a single factor only the header is read, so survey_scores reports one factor and
  // draw_run_figures skips the figure.
  if (factors < 2) return;
  for (int j = 0; j < factors; ++j) {
    if (!reader.read(token)) throw damaged("in its factor labels");
    if (j == 0) header->first_label = token;
    if (j == 1) header->second_label = token;
  }
  std::string label;
  // Every factor's score is read to stay in step with the file, but only the first two are kept;
  // e.g. a row "P7 0.4 -1.2 0.9" hands visit P7, 0.4 and -1.2.
  for (long long i = 0; i < observations; ++i) {
    const auto inside = [&] {
      return "at observation " + std::to_string(i + 1) + " of " + std::to_string(observations);
    };
    if (!reader.read(token)) throw damaged(inside());
    // The label is copied out because token is reused for the scores that follow.
    label.assign(token);
    double x = 0.0;
    double y = 0.0;
    for (int j = 0; j < factors; ++j) {
      if (!reader.read(token)) throw damaged(inside());
      if (j == 0) x = to_number(token);
      if (j == 1) y = to_number(token);
    }
    visit(label, x, y);
  }
}

}  // namespace

score_summary survey_scores(const scores_input& input) {
  score_summary summary;
  bool any = false;
  // Colouring starts true only with a non-empty lookup and turns false at the first label the
  // lookup lacks, so one unclassed observation leaves every point uncoloured.
  bool all_classed = input.classes && !input.classes->empty();
  read_scores(input.file_name, &summary, [&](std::string_view label, double x, double y) {
    // Membership is checked before the finiteness test, so observations without finite scores
    // still need a class.
    if (all_classed && !input.classes->find(std::string(label))) all_classed = false;
    if (!std::isfinite(x) || !std::isfinite(y)) {
      ++summary.unplotted;
      return;
    }
    // The first finite point seeds the range; with no finite point the range stays 0 to 0.
    if (!any) {
      summary.low_x = summary.high_x = x;
      summary.low_y = summary.high_y = y;
      any = true;
    }
    summary.low_x = std::min(summary.low_x, x);
    summary.high_x = std::max(summary.high_x, x);
    summary.low_y = std::min(summary.low_y, y);
    summary.high_y = std::max(summary.high_y, y);
  });
  // A file with no observations is never coloured.
  summary.coloured = all_classed && summary.observations > 0;
  return summary;
}

void draw_scores(canvas& target, const scores_input& input, const score_summary& summary) {
  // The count includes observations without finite scores; those are then named separately.
  std::string subtitle = input.subtitle + ", " + std::to_string(summary.observations) +
                         (summary.observations == 1 ? " observation" : " observations");
  if (summary.unplotted > 0) subtitle += " (" + std::to_string(summary.unplotted) + " without finite scores)";
  rect room = draw_titles(
      target,
      {style::margin, style::margin, target.width() - 2 * style::margin, target.height() - 2 * style::margin},
      input.data_name + ": scores, " + summary.first_label + " and " + summary.second_label, subtitle);

  // The classes present are known only after the points are read; the
  // legend's room is kept for all of them and filled at the end.
  std::optional<legend> key;
  double key_width = 0.0;
  if (summary.coloured) {
    std::vector<int> all;
    // The legend's width is measured for every class value the lookup could name, each factor
    // positive and negative plus 0 (with 2 factors: 1, -1, 2, -2, 0), so the legend later drawn
    // from the classes present fits the room taken here.
    for (int f = 1; f <= summary.factors; ++f) all.insert(all.end(), {f, -f});
    all.push_back(0);
    key_width = legend(input.classes->legend_entries(all), "Class (" + input.classes->column() + ")")
                    .measure(target)
                    .width;
    room.width -= key_width + 2 * style::gap;
  }

  // A margin of a twentieth of the range keeps points off the frame.
  const double pad_x = (summary.high_x - summary.low_x) * 0.05;
  const double pad_y = (summary.high_y - summary.low_y) * 0.05;
  axes chart(target, room, make_axis(summary.first_label, summary.low_x - pad_x, summary.high_x + pad_x),
             make_axis(summary.second_label, summary.low_y - pad_y, summary.high_y + pad_y));
  const rect& area = chart.plot_area();

  // Above 5000 observations the points go to the pixel layer; at 50 or fewer each one is labelled,
  // so labels are never drawn over pixels.
  const bool as_pixels = summary.observations > most_vector_points;
  const bool labelled = summary.observations <= most_labelled_points;
  // Dots grow fainter as they grow many, so that dense regions still show
  // their density instead of one solid patch.
  const double alpha =
      as_pixels ? std::clamp(2000.0 / static_cast<double>(summary.observations), 0.03, 0.5) : 0.85;
  std::optional<point_raster> pixels;
  if (as_pixels) pixels.emplace(area, 2.0);
  // Grid and the axes through 0 lie under the points; a pixel layer covers
  // its area, so they go over it instead.
  const auto draw_ground = [&] {
    chart.draw_grid();
    const stroke guide{.colour = colours::reference, .width = 0.8, .dashed = true};
    // Each guide through 0 is drawn only when 0 lies strictly inside the plotted range.
    if (area.x < chart.x(0) && chart.x(0) < area.right()) {
      target.line({chart.x(0), area.y}, {chart.x(0), area.bottom()}, guide);
    }
    if (area.y < chart.y(0) && chart.y(0) < area.bottom()) {
      target.line({area.x, chart.y(0)}, {area.right(), chart.y(0)}, guide);
    }
  };
  if (!as_pixels) draw_ground();

  std::vector<int> present;
  std::vector<label_request> requests;
  std::vector<std::string> names;
  std::vector<point> labelled_points;
  const rgb plain = category_colour(0);
  {
    canvas::clip_guard clip(target, area);
    // The second pass's header goes into a throwaway summary, so the range and counts the axes
    // were built from stay as they are.
    score_summary again;
    read_scores(input.file_name, &again, [&](std::string_view label, double x, double y) {
      // Non-finite points are skipped, as they were left out of the range.
      if (!std::isfinite(x) || !std::isfinite(y)) return;
      rgb colour = plain;
      if (summary.coloured) {
        // A label the lookup lacks falls back to class 0; present records each class in the order
        // first seen, for the legend.
        const int value = input.classes->find(std::string(label)).value_or(0);
        colour = input.classes->colour(value);
        if (std::find(present.begin(), present.end(), value) == present.end()) present.push_back(value);
      }
      const point p = chart.at(x, y);
      if (as_pixels) {
        pixels->add(p, 1.2, colour, alpha);
      } else {
        target.dot(p, style::marker_size / 2 * 0.8, colour, alpha);
      }
      // Names, points and requests are pushed together in file order, so they stay index-aligned
      // for the placement loop below.
      if (labelled) {
        names.emplace_back(label);
        labelled_points.push_back(p);
        requests.push_back({p, target.text_size(label, style::point_label)});
      }
    });
  }
  if (as_pixels) {
    pixels->draw(target);
    draw_ground();
  }
  if (labelled) {
    // Labels are kept 2 points inside the plot area.
    const std::vector<placed_label> placed =
        place_labels(requests, area.grown(-2), {}, style::marker_size * 0.8);
    for (std::size_t i = 0; i < placed.size(); ++i) {
      // A label moved away from its point gets a leader line to the nearest point of its box,
      // found by clamping the point into the box.
      if (placed[i].far_from_anchor) {
        const rect& box = placed[i].box;
        const point nearest{std::clamp(labelled_points[i].x, box.x, box.right()),
                            std::clamp(labelled_points[i].y, box.y, box.bottom())};
        target.line(labelled_points[i], nearest, {.colour = colours::reference, .width = 0.5});
      }
      target.text(names[i], {placed[i].box.x, placed[i].box.y}, style::point_label, colours::text,
                  align_x::left, align_y::top);
    }
  }
  chart.draw();
  if (summary.coloured) {
    // The legend lists only the classes seen in the second pass, placed right of the room reserved
    // for it earlier.
    key.emplace(input.classes->legend_entries(present), "Class (" + input.classes->column() + ")");
    key->draw(target, {room.right() + 2 * style::gap, room.y});
  }
}

}  // namespace tarvona::plot
