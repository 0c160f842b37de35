/*
 * Draws the run's figures into memory as SVG strings for the page. run_figures hands
 * tarvona-plot's draw_run_figures a callback that renders each named figure through draw_svg and
 * skips the common-factor ones. It turns plot_error into report_error, so callers catch a single
 * error type.
 */
#include "web_report/run_figures.h"

#include "plot/plot_error.h"
#include "plot/plot_run.h"
#include "web_report/report_error.h"

namespace tarvona::web_report {

std::string draw_svg(double width, double height, const std::function<void(figure::canvas&)>& draw) {
  figure::canvas target;
  std::string error;
  // A canvas that fails to open or to finish throws with the text it reported. bytes() is read
  // only after finish has succeeded.
  if (!target.open_in_memory(figure::image_format::svg, width, height, &error)) throw report_error{error};
  draw(target);
  if (!target.finish(&error)) throw report_error{error};
  return target.bytes();
}

std::vector<drawn_figure> run_figures(const std::string& dataset, bool q_type) {
  plot::plot_options options;
  options.dataset = dataset;
  options.q_type = q_type;
  std::vector<drawn_figure> figures;
  try {
    plot::draw_run_figures(options, [&](const std::string& name, double width, double height,
                                        const std::function<void(figure::canvas&)>& draw) {
      // The common-factor solution's section draws its own from tarvona-efa's document.
      if (name.rfind("efa-", 0) == 0) return;
      figures.push_back({name, draw_svg(width, height, draw)});
    });
  } catch (const plot::plot_error& error) {
    throw report_error{error.message};
  }
  return figures;
}

}  // namespace tarvona::web_report
