// tarvona-plot's work: finds what a run left for the data set, tells what
// kind of run it was, and writes each figure that its files allow.
#pragma once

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

}  // namespace tarvona::plot
