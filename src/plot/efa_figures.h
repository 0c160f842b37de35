// The figures of a tarvona-efa solution, drawn from the files it left
// beside the data set: the rotated pattern (BASE.epa) as a heat map, the
// factor correlations (BASE.eph) as a heat map of their own when the
// rotation was oblique, loading plots of pairs of factors, and the factor
// scores (BASE.esc). Each figure's name starts with "efa-".
#pragma once

#include "plot/plot_run.h"
#include "plot/run_files.h"

namespace tarvona::plot {

/// Draws what the efa files allow; returns the number of figures written.
int draw_efa_figures(const run_files& files, const figure_sink& output, const plot_options& options);

}  // namespace tarvona::plot
