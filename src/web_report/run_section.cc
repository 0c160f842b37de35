/*
 * Builds the section on the program's own run from the files that plot::run_files reads.
 * run_section reads the eigenvalue, unrotated and rotated files, and plot::summarise_run decides
 * what the run did. It then appends a settings list, the eigenvalue part, the pattern part, a note
 * when there is no rotation, the loading plots and the scoring weights. Each part pairs a table
 * with a figure looked up by name in input.figures, and a missing figure leaves the table on its
 * own. When neither the eigenvalue file nor the unrotated file exists, the section is only a note
 * naming the command that makes them.
 */
#include "web_report/run_section.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "plot/run_files.h"
#include "plot/run_summary.h"
#include "web_report/html_table.h"
#include "web_report/html_text.h"
#include "web_report/inline_svg.h"
#include "web_report/pattern_table.h"

namespace tarvona::web_report {

namespace {

// Linear search by the name tarvona-plot gave the figure. The first match wins, and nullptr means
// run_figures produced no figure of that name.
const drawn_figure* find_figure(const run_section_input& input, const std::string& name) {
  for (const drawn_figure& figure : input.figures) {
    if (figure.name == name) return &figure;
  }
  return nullptr;
}

// The command line to suggest, in code type. For example, dataset "EX" with options "-S" gives
// "tarvona EX -S", and empty options add no trailing space.
std::string command(const run_section_input& input, const std::string& options) {
  return code("tarvona " + input.dataset + (options.empty() ? "" : " " + options));
}

// Returns an empty string when no "scree" figure was drawn. Otherwise it wraps the SVG with a text
// description of the values it shows.
std::string eigenvalue_figure(const run_section_input& input, const plot::eigenvalue_table& table, int retained) {
  const drawn_figure* scree = find_figure(input, "scree");
  if (!scree) return {};
  // The description lists at most the first 8 eigenvalues at 2 decimals; 10 eigenvalues give eight
  // values followed by ", ...". It names the retained count only when retained is positive.
  std::string values;
  for (std::size_t k = 0; k < table.eigenvalues.size() && k < 8; ++k)
    values += (k ? ", " : "") + fixed_number(table.eigenvalues[k], 2);
  if (table.eigenvalues.size() > 8) values += ", ...";
  const std::string description =
      "Eigenvalues of the " + std::to_string(table.eigenvalues.size()) +
      " factors against their number, largest first: " + values +
      (retained > 0 ? ". The first " + std::to_string(retained) + " are retained." : ".") +
      " A second axis shows the cumulative percentage.";
  return figure_html("figure-scree", inline_svg(scree->svg, "scree", "Scree plot", description),
                     "Scree plot of the eigenvalues, with the cumulative percentage of the total.");
}

std::string eigenvalue_part(const run_section_input& input, const plot::eigenvalue_table& table, int retained) {
  html_table eigenvalues("Eigenvalues of the " + std::string(input.q_type ? "observations' " : "") + "correlation matrix", {{"Factor"}, {"Eigenvalue", true}, {"% of total", true}, {"Cumulative %", true}});
  for (std::size_t k = 0; k < table.eigenvalues.size(); ++k) {
    // Rows whose index is below retained get the "strong" class in all three number cells, so a
    // retained count of 0 bolds nothing and sets no note. percents and cumulative are indexed by
    // the eigenvalue's position, so they must be as long as eigenvalues.
    const std::string kept = static_cast<int>(k) < retained ? "strong" : "";
    eigenvalues.add_row(std::to_string(k + 1), {number_cell(table.eigenvalues[k], 4, kept),
                                                number_cell(table.percents[k], 2, kept),
                                                number_cell(table.cumulative[k], 2, kept)});
  }
  if (retained > 0) eigenvalues.set_note("Bold: the " + std::to_string(retained) + " factors the run retained.");
  return "<h3 id=\"eigenvalues\">Eigenvalues</h3>\n" +
         beside(eigenvalues.html(), eigenvalue_figure(input, table, retained));
}

std::string pattern_part(const run_section_input& input, const plot::run_files& files, const matrix& pattern,
                         bool rotated) {
  // Row sums of squared loadings are each variable's communality, and column sums are each
  // factor's sum of squared loadings. For example, a row 0.6, 0.8 gives h² = 0.36 + 0.64 = 1.00.
  std::vector<double> communalities(static_cast<std::size_t>(pattern.nrows()), 0.0);
  std::vector<double> squares(static_cast<std::size_t>(pattern.ncols()), 0.0);
  for (int i = 0; i < pattern.nrows(); ++i) {
    for (int j = 0; j < pattern.ncols(); ++j) {
      communalities[static_cast<std::size_t>(i)] += pattern.val(i, j) * pattern.val(i, j);
      squares[static_cast<std::size_t>(j)] += pattern.val(i, j) * pattern.val(i, j);
    }
  }
  const std::string name = rotated ? "Rotated factor pattern (varimax)" : "Unrotated factor pattern";
  html_table table = pattern_table("Loadings of the variables on the factors", pattern, input.cut, {{"h&sup2;", communalities, 2}});
  std::vector<cell> sums;
  for (double value : squares) sums.push_back(number_cell(value, 2));
  // The foot rows end with an empty cell, which lines up with the h² column passed to
  // pattern_table after the factors.
  sums.push_back({"", false, {}});
  table.add_foot_row("Sum of squared loadings", sums);
  // The percent-of-variance row comes from "rpt" for a rotated pattern and from "uet" for an
  // unrotated one. It is added only when the file is a single row with one value per factor;
  // otherwise the row is left out.
  if (const std::optional<matrix> percents = files.read(rotated ? "rpt" : "uet");
      percents && percents->nrows() == 1 && percents->ncols() == pattern.ncols()) {
    std::vector<cell> row;
    for (int j = 0; j < pattern.ncols(); ++j) row.push_back(number_cell(percents->val(0, j), 2));
    row.push_back({"", false, {}});
    table.add_foot_row("% of variance", row);
  }
  table.set_note("Variables grouped by the factor on which they load most, as tarvona&rsquo;s report groups them. "
                 "Bold: |loading| &ge; " + fixed_number(input.cut, 2) + "; h&sup2;: the communality.");
  std::string figure;
  if (const drawn_figure* heat = find_figure(input, "pattern")) {
    figure = figure_html(
        "figure-pattern",
        inline_svg(heat->svg, "pattern", "Loading pattern heat map",
                   "The loadings of the " + std::to_string(pattern.nrows()) + " variables on " +
                       std::to_string(pattern.ncols()) +
                       " factors as coloured cells, in the order of the table: red for positive, blue for "
                       "negative loadings."),
        "The " + std::string(rotated ? "rotated" : "unrotated") + " pattern as a heat map.");
  }
  return "<h3 id=\"pattern\">" + escape_html(name) + "</h3>\n" + beside(table.html(), figure);
}

// Makes one figure for each "loadings-" figure, in input.figures order. The name after the
// 9-character prefix is split at its first dash, so "loadings-1-3" gives factors "1" and "3".
std::string loading_plots(const run_section_input& input) {
  std::string out;
  int count = 0;
  for (const drawn_figure& figure : input.figures) {
    if (figure.name.rfind("loadings-", 0) != 0) continue;
    ++count;
    const std::string pair = figure.name.substr(9);
    const std::size_t dash = pair.find('-');
    const std::string first = pair.substr(0, dash);
    const std::string second = pair.substr(dash + 1);
    out += figure_html(
        "figure-" + figure.name,
        inline_svg(figure.svg, figure.name, "Loading plot of factors " + first + " and " + second,
                   "Each variable as a labelled point at its loadings on Factor" + first + " (across) and Factor" +
                       second + " (up), inside the unit circle."),
        "Loadings on factors " + first + " and " + second + ".");
  }
  // Without any loading plot there is no heading and no gallery.
  if (count == 0) return {};
  return "<h3 id=\"loading-plots\">Loading plots</h3>\n<div class=\"gallery\">\n" + out + "</div>\n";
}

// Reads "rwt" or "uwt" to match the pattern shown. Column labels are escaped, and row labels go
// through plot::plain_label.
std::string weights_part(const run_section_input& input, const plot::run_files& files, bool rotated) {
  const std::optional<matrix> weights = files.read(rotated ? "rwt" : "uwt");
  // Without the weights file only the heading and a note pointing to "-S" appear, and the scores
  // figure is not shown either.
  if (!weights) {
    return "<h3 id=\"scores\">Scoring weights and factor scores</h3>\n" +
           missing_note("scoring weights and factor scores", command(input, "-S") + " computes them.");
  }
  std::vector<column> columns = {{"Variable"}};
  for (int j = 0; j < weights->ncols(); ++j) columns.push_back({escape_html(weights->getcollab(j)), true});
  html_table table(rotated ? "Rotated scoring weights" : "Unrotated scoring weights", columns);
  for (int i = 0; i < weights->nrows(); ++i) {
    std::vector<cell> cells;
    for (int j = 0; j < weights->ncols(); ++j) cells.push_back(number_cell(weights->val(i, j), 4));
    table.add_row(plot::plain_label(weights->getrowlab(i)), cells);
  }
  table.set_note("A factor score is the sum of the standardised values weighted by these.");
  std::string figure;
  if (const drawn_figure* scores = find_figure(input, "scores")) {
    figure = figure_html("figure-scores",
                         inline_svg(scores->svg, "scores", "Factor scores",
                                    "A scatter of every observation's scores on the first two factors."),
                         "Factor scores of the observations on the first two factors.");
  }
  return "<h3 id=\"scores\">Scoring weights and factor scores</h3>\n" + beside(table.html(), figure);
}

}  // namespace

page_section run_section(const run_section_input& input) {
  const plot::run_files files(input.dataset, input.q_type);
  std::optional<plot::eigenvalue_table> table;
  // The eigenvalue table exists only when the cev file does.
  if (const std::optional<matrix> cev = files.read("cev")) table = plot::to_eigenvalue_table(*cev, files.path("cev"));
  const std::optional<matrix> unrotated = files.read("uev");
  const std::optional<matrix> rotated = files.read("rev");
  const plot::run_summary summary = plot::summarise_run(files, table, unrotated, rotated);
  const std::string title = "Factor analysis by tarvona";
  // The result is a bare note only when both the eigenvalue table and the unrotated pattern are
  // absent; either one alone is enough for a full section.
  if (!table && !unrotated) {
    return {"run", title,
            missing_note("the result files of a tarvona run (" + code(files.path("cev")) + ", " +
                             code(files.path("uev")) + ", ...)",
                         command(input, "-S") + " makes them: principal components, varimax rotation and scores.")};
  }

  std::string analysis = summary.analysis_text();
  // Capitalises the first character of the analysis text, so analysis_text must not be empty.
  analysis[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(analysis[0])));
  std::vector<std::pair<std::string, std::string>> settings = {{"Analysis", escape_html(analysis)}};
  // The count is the number of rows of the unrotated pattern, labelled as observations in a Q-type
  // run.
  if (unrotated) settings.push_back({summary.q_type ? "Observations factored" : "Variables", std::to_string(unrotated->nrows())});
  if (summary.retained > 0) settings.push_back({"Factors retained", std::to_string(summary.retained)});
  // The rotation note from the summary is appended, in brackets, only when the run did not rotate.
  settings.push_back({"Rotation", summary.rotated ? "varimax, with Kaiser normalisation"
                                                  : "none" + (summary.rotation_note.empty()
                                                                  ? std::string()
                                                                  : " (" + escape_html(summary.rotation_note) + ")")});
  // Checks "rsc" or "usc" to match the rotation the summary reports.
  settings.push_back({"Scores", files.exists(summary.rotated ? "rsc" : "usc") ? "computed" : "not computed"});
  std::string html = paragraph("What the run left in its result files " + code(files.base() + ".*") + ".") +
                     facts(settings);

  if (table) html += eigenvalue_part(input, *table, summary.retained);
  if (unrotated) {
    // *rotated is dereferenced whenever summary.rotated is true, so that flag must imply the rev
    // file was read.
    const matrix& pattern = summary.rotated ? *rotated : *unrotated;
    html += pattern_part(input, files, pattern, summary.rotated);
    // A single-factor solution gets no note about rotation.
    if (!summary.rotated && unrotated->ncols() >= 2) {
      html += missing_note("a rotated solution", command(input, "-R") + " rotates the factors by varimax.");
    }
    // The loading plots and the weights appear only inside this branch, so an eigenvalue table
    // without an unrotated pattern shows neither.
    html += loading_plots(input);
    html += weights_part(input, files, summary.rotated);
  }
  return {"run", title, html};
}

}  // namespace tarvona::web_report
