/*
 * Draws the figures of an exploratory factor solution from the run's files and counts them.
 * Without the pattern file nothing is drawn at all. The pattern heat map always comes next. The
 * factor correlations get a heat map of their own only when they are oblique and match the
 * pattern's size. Then comes a loading plot for each pair among the first factors, and a scores
 * plot when the scores file exists and holds two or more factors. Each figure goes to the output
 * sink as a name, a size and a drawing callback.
 */
#include "plot/efa_figures.h"

#include <algorithm>
#include <cmath>

#include "plot/loading_figure.h"
#include "plot/pattern_figure.h"
#include "plot/scores_figure.h"

namespace tarvona::plot {

namespace {

// Factor correlations other than 0 make the solution oblique.
bool oblique(const matrix& phi) {
  for (int i = 0; i < phi.nrows(); ++i) {
    for (int j = 0; j < phi.ncols(); ++j) {
      // Only entries off the diagonal count, and any nonzero one, however small, makes the
      // solution oblique.
      if (i != j && std::fabs(phi.at(i, j)) > 0.0) return true;
    }
  }
  return false;
}

void write_heat_map(const figure_sink& output, const std::string& name, const pattern_input& input) {
  figure::canvas measure;
  // The size must be known before the sink opens the real target, so the text is measured on a
  // scratch canvas first.
  measure.open_scratch();
  const figure::size extent = pattern_size(measure, input);
  output(name, extent.width, extent.height,
               [&](figure::canvas& target) { draw_pattern(target, input); });
}

}  // namespace

int draw_efa_figures(const run_files& files, const figure_sink& output, const plot_options& options) {
  const std::optional<matrix> pattern = files.read("epa");
  if (!pattern) return 0;
  const std::optional<matrix> phi = files.read("eph");
  // A phi whose row count differs from the pattern's factor count is ignored, and the solution is
  // then called orthogonal.
  const bool is_oblique = phi && phi->nrows() == pattern->ncols() && oblique(*phi);
  const std::string subtitle =
      std::string("common-factor solution of tarvona-efa, ") + (is_oblique ? "oblique" : "orthogonal");
  int written = 0;

  write_heat_map(output, "efa-pattern", {files.data_name(), subtitle, pattern->sort_pattern()});
  ++written;
  if (is_oblique) {
    write_heat_map(output, "efa-phi", {files.data_name(), "factor correlations (phi) of the pattern", *phi});
    ++written;
  }

  // An empty lookup covers no labels, so the loading and score plots here are never coloured by
  // class.
  const class_lookup no_classes(matrix(0, 0), false);
  // K factors give K(K-1)/2 plots: the default 3 gives 1-2, 1-3 and 2-3, and a pattern with fewer
  // columns lowers K.
  const int factors = std::min(options.factors, pattern->ncols());
  for (int first = 0; first < factors; ++first) {
    for (int second = first + 1; second < factors; ++second) {
      const loading_input plot{files.data_name(), subtitle, &*pattern, first, second, &no_classes};
      output("efa-loadings-" + std::to_string(first + 1) + "-" + std::to_string(second + 1),
                   loading_width, loading_height,
                   [&](figure::canvas& target) { draw_loadings(target, plot); });
      ++written;
    }
  }

  if (files.exists("esc")) {
    const scores_input input{files.data_name(), subtitle, files.path("esc"), &no_classes};
    const score_summary survey = survey_scores(input);
    // Scores with fewer than two factors give no plot and add nothing to the count.
    if (survey.factors >= 2) {
      output("efa-scores", scores_width, scores_height,
                   [&](figure::canvas& target) { draw_scores(target, input, survey); });
      ++written;
    }
  }
  return written;
}

}  // namespace tarvona::plot
