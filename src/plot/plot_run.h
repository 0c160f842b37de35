// tarvona-plot's work: finds what a run left for the data set, tells what
// kind of run it was, and writes each figure that its files allow.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "figure/canvas.h"

namespace tarvona::plot {

struct plot_options {
  std::string dataset;
  figure::image_format format = figure::image_format::svg;
  std::string directory = ".";
  int factors = 3;  ///< loading plots for each pair among the first this many factors
  std::optional<double> min_eigenvalue;
  std::string membership = "membership.dat";
  bool q_type = false;
};

/// Writes the figures and names each on standard output; throws plot_error.
void plot_run(const plot_options& options);

/// Takes one figure: its name ("scree", "pattern", "loadings-1-2",
/// "scores", and "efa-..." for those of tarvona-efa's files), its size in
/// points and the drawing that makes it.
using figure_sink = std::function<void(const std::string& name, double width, double height,
                                       const std::function<void(figure::canvas&)>& draw)>;

/// Hands every figure the run's files allow to `sink`, in the order
/// plot_run writes them, and returns how many there were; throws plot_error
/// when a file is damaged. options.directory and options.format are not used.
int draw_run_figures(const plot_options& options, const figure_sink& sink);

}  // namespace tarvona::plot
