/*
 * Reads the run's result files once, summarises the run, and hands each figure the files allow to
 * a sink in a fixed order: the scree from the eigenvalue table, then the pattern heat map and one
 * loading plot per factor pair from the chosen solution, then the score scatter, then, outside
 * Q-type runs, the tarvona-efa figures. draw_run_figures only counts what it hands over. plot_run
 * first creates the output directory, then wraps draw_run_figures with a sink that writes image
 * files there, and turns a count of zero into a plot_error naming the missing files.
 */
#include "plot/plot_run.h"

#include <filesystem>

#include "plot/classes.h"
#include "plot/efa_figures.h"
#include "plot/figure_output.h"
#include "plot/loading_figure.h"
#include "plot/pattern_figure.h"
#include "plot/plot_error.h"
#include "plot/run_files.h"
#include "plot/run_summary.h"
#include "plot/scores_figure.h"
#include "plot/scree_figure.h"
#include "text/number_text.h"
#include "text/token_reader.h"

namespace tarvona::plot {
namespace {

// The program's default minimum eigenvalue for the run: 1, or in a Q-type
// run the user's observations per variable, read from the header of the
// transposed data (its columns are the user's observations).
std::optional<double> program_default_minimum(const run_files& files) {
  if (!files.q_type()) return 1.0;
  token_reader reader(files.path("dat"));
  std::string_view token;
  // A missing or short header gives no default, and draw_run_figures then leaves the scree's
  // minimum unset unless the user gave one.
  if (!reader.is_open() || !reader.read(token)) return std::nullopt;
  const int rows = to_integer(token);
  if (!reader.read(token)) return std::nullopt;
  const int columns = to_integer(token);
  // Checked after both reads so that a zero or negative row count gives no default rather than a
  // division by zero; e.g. a header of 20 rows and 60 columns gives 60 / 20 = 3.
  if (rows <= 0) return std::nullopt;
  return static_cast<double>(columns) / rows;
}

// The scores subtitle uses this text as it is; the pattern and loading subtitles also append the
// rotation note.
std::string solution_text(const run_summary& summary) {
  std::string text = summary.analysis_text() + (summary.rotated ? ", varimax rotated" : ", unrotated");
  return text;
}

}  // namespace

int draw_run_figures(const plot_options& options, const figure_sink& output) {
  const run_files files(options.dataset, options.q_type);

  std::optional<eigenvalue_table> table;
  // A damaged .cev throws from to_eigenvalue_table; a missing one leaves table empty, which skips
  // the scree and leaves the summary's kind undetermined.
  if (const std::optional<matrix> cev = files.read("cev"))
    table = to_eigenvalue_table(*cev, files.path("cev"));
  const std::optional<matrix> unrotated = files.read("uev");
  const std::optional<matrix> rotated = files.read("rev");
  const run_summary summary = summarise_run(files, table, unrotated, rotated);
  // Only Q-type runs classify; another run's membership file is no concern here.
  const std::optional<matrix> membership =
      files.q_type() ? run_files::read_path(options.membership) : std::nullopt;
  // Without a membership file the lookup is built empty, so the loading and score inputs always
  // get a valid pointer to it.
  const class_lookup classes =
      membership ? class_lookup(*membership, summary.rotated) : class_lookup(matrix(0, 0), false);
  int written = 0;

  if (table) {
    scree_input input{files.data_name(), summary, *table, std::nullopt};
    // A user-given minimum takes precedence over the program default; when neither is known,
    // input.minimum stays empty.
    if (options.min_eigenvalue) {
      input.minimum = minimum_eigenvalue{*options.min_eigenvalue, true};
    } else if (const std::optional<double> value = program_default_minimum(files)) {
      input.minimum = default_minimum(*table, summary.retained, *value);
    }
    output("scree", scree_width, scree_height,
                 [&](figure::canvas& target) { draw_scree(target, input); });
    ++written;
  }

  // The solution the figures show: rotated when the run rotated.
  const std::optional<matrix>& solution = summary.rotated ? rotated : unrotated;
  std::string subtitle = solution_text(summary);
  if (!summary.rotation_note.empty()) subtitle += " (" + summary.rotation_note + ")";
  if (solution) {
    // The sorted pattern the run wrote is used only when its shape matches the solution's; when it
    // is absent or differs, the solution is sorted here.
    std::optional<matrix> sorted = files.read(summary.rotated ? "rvs" : "uvs");
    if (!sorted || sorted->nrows() != solution->nrows() || sorted->ncols() != solution->ncols()) {
      sorted = solution->sort_pattern();
    }
    pattern_input input{files.data_name(), subtitle, *sorted};
    // The pattern's size is measured on a scratch canvas because the sink must be told the size
    // before it draws.
    figure::canvas measure;
    measure.open_scratch();
    const figure::size extent = pattern_size(measure, input);
    output("pattern", extent.width, extent.height,
                 [&](figure::canvas& target) { draw_pattern(target, input); });
    ++written;

    // Pairs among the first min(options.factors, columns) factors, named from 1: with 3 factors
    // this gives loadings-1-2, loadings-1-3 and loadings-2-3; with fewer than 2, none.
    const int factors = std::min(options.factors, solution->ncols());
    for (int first = 0; first < factors; ++first) {
      for (int second = first + 1; second < factors; ++second) {
        loading_input plot{files.data_name(), subtitle, &*solution, first, second, &classes};
        output("loadings-" + std::to_string(first + 1) + "-" + std::to_string(second + 1),
                     loading_width, loading_height,
                     [&](figure::canvas& target) { draw_loadings(target, plot); });
        ++written;
      }
    }
  }

  // The score file follows the same rotated choice as the solution, so a rotated pattern left
  // aside also leaves the rotated scores unused.
  const std::string score_extension = summary.rotated ? "rsc" : "usc";
  if (files.exists(score_extension)) {
    scores_input input{files.data_name(), solution_text(summary), files.path(score_extension), &classes};
    const score_summary survey = survey_scores(input);
    // A score file with fewer than two factors is still surveyed, which checks its header, but it
    // yields no figure and is not counted.
    if (survey.factors >= 2) {
      output("scores", scores_width, scores_height,
                   [&](figure::canvas& target) { draw_scores(target, input, survey); });
      ++written;
    }
  }

  if (!options.q_type) written += draw_efa_figures(files, output, options);
  return written;
}

void plot_run(const plot_options& options) {
  const run_files files(options.dataset, options.q_type);
  std::error_code error;
  // The error code keeps is_directory from throwing; a failed check falls through to
  // create_directories, whose error is the one reported.
  if (!options.directory.empty() && !std::filesystem::is_directory(options.directory, error)) {
    std::filesystem::create_directories(options.directory, error);
    if (error) throw plot_error{"cannot create the directory " + options.directory + ": " + error.message()};
  }
  // The lambda adapts figure_output::write to the figure_sink signature; output lives until
  // draw_run_figures returns.
  figure_output output(options.directory, files.base(), options.format);
  const int written = draw_run_figures(
      options, [&](const std::string& name, double width, double height,
                   const std::function<void(figure::canvas&)>& draw) { output.write(name, width, height, draw); });
  // The run is an error only when nothing at all was drawn; the message names the files whose
  // absence blocks the scree, the pattern and the unrotated scores.
  if (written == 0) {
    std::string message = "found no result files of " + files.data_name() + " to draw (" + files.path("cev") +
                          ", " + files.path("uev") + " and " + files.path("usc") + " are missing)";
    // qdata.cev is looked for in the working directory; finding it there suggests the user meant a
    // Q-type run.
    if (!options.q_type && std::filesystem::exists("qdata.cev", error)) {
      message += "; for the files of a Q-type run, add --q-type";
    }
    throw plot_error{message};
  }
}

}  // namespace tarvona::plot
