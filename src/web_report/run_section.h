// The section of the program's own run, told from the files it left: its
// settings, the eigenvalue table beside the scree plot, the rotated (else
// unrotated) pattern beside its heat map, the loading plots, the scoring
// weights and the scores. What the run did not make is named with the
// option that makes it.
#pragma once

#include <string>
#include <vector>

#include "web_report/page_parts.h"
#include "web_report/run_figures.h"

namespace tarvona::web_report {

struct run_section_input {
  std::string dataset;  ///< as typed, for the commands the page suggests
  bool q_type = false;
  double cut = 0.30;
  std::vector<drawn_figure> figures;  ///< run_figures() of the data set
};

/// The section; throws report_error (or plot_error) when a file is damaged.
page_section run_section(const run_section_input& input);

}  // namespace tarvona::web_report
