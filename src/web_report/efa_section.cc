/*
 * Builds the page section for a common-factor solution: a facts list of its settings, a Heywood
 * warning when the file names variables, a thresholds table for polychoric correlations, the fit
 * table, the pattern table beside its heat map, then for an oblique solution the factor
 * correlations and the structure, and last the pairwise loading plots. Each helper in the unnamed
 * namespace returns a finished HTML fragment, and efa_section appends them in page order. Tables
 * go through html_table. Figures are SVG strings that the plot library draws onto a canvas,
 * wrapped by inline_svg and figure_html. With no solution, only a note of the missing file and the
 * command that writes it is returned.
 */
#include "web_report/efa_section.h"

#include <algorithm>
#include <cmath>

#include "plot/classes.h"
#include "plot/loading_figure.h"
#include "plot/pattern_figure.h"
#include "plot/plot_run.h"
#include "web_report/html_table.h"
#include "web_report/html_text.h"
#include "web_report/inline_svg.h"
#include "web_report/pattern_table.h"
#include "web_report/run_figures.h"

namespace tarvona::web_report {

namespace {

// Every statistic goes through number_cell, so a NaN, which is how an undefined value arrives,
// shows as a dash. The p value and the RMSEA interval need their own text, so they are built as
// ready-made right-aligned cells.
std::string fit_table(const efa_fit& fit, const std::string& undefined_reason) {
  html_table table("Fit of the model", {{"Statistic"}, {"Value", true}});
  // Captures the table by reference, and each call appends one row with a single right-aligned
  // number cell.
  auto row = [&](const std::string& name, double value, int decimals) {
    table.add_row(name, {number_cell(value, decimals)});
  };
  row("Objective function F", fit.objective, 4);
  row("Chi-square (Bartlett-corrected)", fit.chi_square, 2);
  // Whole numbers use 0 decimals, so a df of 24 shows as "24".
  row("Degrees of freedom", fit.df, 0);
  table.add_row("p value", {{p_value_text(fit.p_value), true, {}}});
  row("RMSEA", fit.rmsea, 4);
  // The interval is written only when its lower bound is finite, for example "0.031 to 0.058".
  // Otherwise fixed_number(NAN, 0) gives the same dash as any other undefined statistic.
  table.add_row("RMSEA 90% interval",
                {{std::isfinite(fit.rmsea_low) ? fixed_number(fit.rmsea_low, 4) + " to " + fixed_number(fit.rmsea_high, 4)
                                               : fixed_number(NAN, 0),
                  true, {}}});
  row("Tucker-Lewis index", fit.tli, 4);
  row("BIC", fit.bic, 2);
  row("Root mean square of the residuals", fit.rmsr, 4);
  row("Empirical chi-square", fit.empirical_chi_square, 2);
  row("Null model chi-square", fit.null_chi_square, 2);
  row("Null model degrees of freedom", fit.null_df, 0);
  // The note is HTML, so the reason taken from the file is escaped here. Without a reason, a
  // generic example of an undefined case is shown instead.
  table.set_note("A dash: not defined for this model" +
                 (undefined_reason.empty() ? std::string(" (for example with 0 degrees of freedom).")
                                           : ": " + escape_html(undefined_reason)));
  return table.html();
}

// Writes one row per entry of values, with labels[i] as the row header, so labels must have at
// least as many entries as values has rows. Column labels are HTML and are escaped here, while row
// headers are escaped by html_table itself.
std::string square_table(const std::string& caption, const std::vector<std::vector<double>>& values,
                         const std::vector<std::string>& labels) {
  std::vector<column> columns = {{""}};
  for (const std::string& label : labels) columns.push_back({escape_html(label), true});
  html_table table(caption, columns);
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::vector<cell> cells;
    for (double value : values[i]) cells.push_back(number_cell(value, 2));
    table.add_row(labels[i], cells);
  }
  return table.html();
}

// The items' thresholds: one row an item, its thresholds in increasing
// order (items with fewer categories leave their last cells empty).
std::string thresholds_part(const efa_solution& s) {
  std::size_t most = 0;
  // The number of threshold columns is the length of the longest list. Items with 2 and 4
  // thresholds give four columns.
  for (const std::vector<double>& list : s.thresholds) most = std::max(most, list.size());
  std::vector<column> columns = {{"Item"}};
  for (std::size_t t = 0; t < most; ++t) columns.push_back({"&tau;<sub>" + std::to_string(t + 1) + "</sub>", true});
  html_table table("Thresholds of the items (normal quantiles of their cumulative proportions)", columns);
  for (std::size_t j = 0; j < s.thresholds.size(); ++j) {
    std::vector<cell> cells;
    for (std::size_t t = 0; t < most; ++t)
      cells.push_back(t < s.thresholds[j].size() ? number_cell(s.thresholds[j][t], 3) : cell{"", false, {}});
    // read_efa_solution pushes the thresholds in variable order, so thresholds[j] belongs to
    // variables[j].
    table.add_row(s.variables[j], cells);
  }
  return "<h3 id=\"efa-thresholds\">Polychoric correlations</h3>\n" +
         paragraph("The factors are fitted to the items&rsquo; polychoric correlations: each item is read as a "
                   "normal variable cut at its thresholds into its ordered categories.") +
         table.html();
}

// A heat map as tarvona-plot draws it, inside a figure of the page.
std::string heat_map_figure(const plot::pattern_input& heat, const std::string& name, const std::string& title,
                            const std::string& description, const std::string& caption) {
  // The heat map's size is measured on a scratch canvas first, so that the real SVG can be drawn
  // at exactly that width and height.
  figure::canvas measure;
  measure.open_scratch();
  const figure::size extent = plot::pattern_size(measure, heat);
  const std::string svg =
      draw_svg(extent.width, extent.height, [&](figure::canvas& target) { plot::draw_pattern(target, heat); });
  // The same name is used for the figure id (prefixed "figure-") and for the inline SVG.
  return figure_html("figure-" + name, inline_svg(svg, name, title, description), caption);
}

// The loading plots tarvona-plot draws from the efa files: each pair among
// its default number of leading factors.
std::string loading_plots(const matrix& pattern, const std::string& data_name, const std::string& subtitle) {
  // One lookup built from an empty matrix is shared by every loading plot of the section.
  const plot::class_lookup no_classes(matrix(0, 0), false);
  // The number of plotted factors is capped both by the plot default and by the pattern's columns.
  // Pairs always have first < second, so 3 factors give (1,2), (1,3) and (2,3), while 1 factor
  // gives none.
  const int factors = std::min(plot::plot_options().factors, pattern.ncols());
  std::string out;
  for (int first = 0; first < factors; ++first) {
    for (int second = first + 1; second < factors; ++second) {
      // The input holds the addresses of pattern and no_classes. Both stay alive through the
      // draw_svg call that follows in the same iteration.
      const plot::loading_input plot{data_name, subtitle, &pattern, first, second, &no_classes};
      const std::string across = std::to_string(first + 1);
      const std::string up = std::to_string(second + 1);
      // Numbers are shown 1-based, for example "efa-loadings-1-2", and the name also forms the
      // figure id.
      const std::string name = "efa-loadings-" + across + "-" + up;
      const std::string svg = draw_svg(plot::loading_width, plot::loading_height,
                                       [&](figure::canvas& target) { plot::draw_loadings(target, plot); });
      out += figure_html("figure-" + name,
                         inline_svg(svg, name, "Loading plot of common factors " + across + " and " + up,
                                    "Each variable as a labelled point at its loadings on Factor" + across +
                                        " (across) and Factor" + up + " (up), inside the unit circle."),
                         "Loadings on common factors " + across + " and " + up + ".");
    }
  }
  // With fewer than two plotted factors there is no pair, so neither a heading nor an empty
  // gallery is written.
  if (out.empty()) return {};
  return "<h3 id=\"efa-loading-plots\">Loading plots</h3>\n<div class=\"gallery\">\n" + out + "</div>\n";
}

}  // namespace

page_section efa_section(const std::optional<efa_solution>& solution, const std::string& data_name,
                         const std::string& dataset, const std::string& file_name, double cut) {
  const std::string title = "Common factors by tarvona-efa";
  // With no solution, the section keeps its id and title but holds only the missing-file note.
  if (!solution) {
    return {"efa", title,
            missing_note("a common-factor solution (" + code(file_name) + ")",
                         code("tarvona-efa " + dataset) +
                             " fits one by minimum residual with an oblimin rotation, the number of factors "
                             "taken from parallel analysis.")};
  }
  const efa_solution& s = *solution;
  // These labels name the factor columns of the pattern, structure and Phi tables alike.
  const std::vector<std::string> labels = factor_labels(s.factors);
  // The values are HTML, which is why method and rotation, taken from the file, are escaped.
  std::vector<std::pair<std::string, std::string>> entries = {
      {"Method", escape_html(s.method)},
      {"Rotation", escape_html(s.rotation)},
      {"Factors", std::to_string(s.factors)},
      {"Observations", grouped_integer(s.observations)},
      {"Variables", std::to_string(s.variables.size())},
      {"Converged", std::string(s.converged ? "yes" : "<strong>no</strong>") + ", after " +
                        std::to_string(s.iterations) + (s.iterations == 1 ? " iteration" : " iterations")},
  };
  // The Correlations row goes in at index 3, after Factors and before Observations. When the file
  // gives no recognised correlation, no such row appears.
  if (s.correlation == "polychoric") {
    entries.insert(entries.begin() + 3,
                   {"Correlations", std::string("polychoric (two-step maximum likelihood") +
                                        (s.smoothed ? "; smoothed, not positive definite)" : ")")});
  } else if (s.correlation == "pearson") {
    entries.insert(entries.begin() + 3, {"Correlations", "Pearson"});
  }
  std::string html = facts(entries);
  if (!s.heywood.empty()) {
    std::string names;
    // Each name is escaped and joined with ", ", for example "x1, x7".
    for (const std::string& name : s.heywood) names += (names.empty() ? "" : ", ") + escape_html(name);
    html += "<p class=\"missing\"><strong>Heywood case:</strong> a communality of 1 or more, or a uniqueness at "
            "its bound, for " + names + ". Read the solution with care.</p>\n";
  }
  // The thresholds are only read for polychoric solutions, so only those get this table.
  if (s.correlation == "polychoric") html += thresholds_part(s);
  html += "<h3 id=\"efa-fit\">Fit</h3>\n" + fit_table(s.fit, s.undefined_reason);

  // This one labelled matrix feeds the pattern table, the heat map (sorted) and the loading plots.
  const matrix pattern = labelled_matrix(s.loadings, s.variables, labels);
  // The three extra columns (h², u², com) are why each foot row is padded with three blank cells
  // further down.
  html_table table = pattern_table("Pattern of the common factors (" + s.rotation + ")", pattern, cut,
                                   {{"h&sup2;", s.communalities, 2}, {"u&sup2;", s.uniquenesses, 2},
                                    {"com", s.complexity, 2}});
  std::vector<cell> sums;
  std::vector<cell> proportions;
  std::vector<cell> cumulative;
  double running = 0.0;
  // The proportion is the SS loading divided by the number of variables, and the cumulative value
  // is its running sum. With 10 variables and SS 3.0 then 2.0, the proportions are 0.30 and 0.20,
  // and the cumulative values 0.30 and 0.50.
  for (double value : s.ss_loadings) {
    sums.push_back(number_cell(value, 2));
    proportions.push_back(number_cell(value / static_cast<double>(s.variables.size()), 2));
    running += value / static_cast<double>(s.variables.size());
    cumulative.push_back(number_cell(running, 2));
  }
  // The blank cells fill the h², u² and com columns, so foot rows have as many cells as body rows.
  for (int k = 0; k < 3; ++k) {
    sums.push_back({"", false, {}});
    proportions.push_back({"", false, {}});
    cumulative.push_back({"", false, {}});
  }
  table.add_foot_row("SS loadings", sums);
  table.add_foot_row("Proportion of variance", proportions);
  table.add_foot_row("Cumulative proportion", cumulative);
  table.set_note("Bold: |loading| &ge; " + fixed_number(cut, 2) +
                 ". h&sup2;: communality; u&sup2;: uniqueness; com: Hofmann&rsquo;s complexity.");

  const std::string figure = heat_map_figure(
      {data_name, "common factors: " + s.method + ", " + s.rotation + " rotation", pattern.sort_pattern()},
      "efa-pattern", "Common-factor pattern heat map",
      "The loadings of the " + std::to_string(s.variables.size()) + " variables on " + std::to_string(s.factors) +
          " common factors as coloured cells, in the order of the table.",
      "The common-factor pattern as a heat map.");
  html += "<h3 id=\"efa-pattern\">Pattern</h3>\n" + beside(table.html(), figure);

  // Uses the same oblique() test as the loading-plot subtitle below. When every off-diagonal
  // correlation is 0, the Phi and structure parts are left out.
  if (s.oblique()) {
    html += "<h3 id=\"efa-phi\">Factor correlations and structure</h3>\n";
    html += paragraph("The rotation lets the factors correlate: &Phi; holds their correlations, and the structure "
                      "matrix the correlations of the variables with the factors (pattern times &Phi;).");
    const std::string phi_figure = heat_map_figure(
        {data_name, "factor correlations (phi) of the pattern", labelled_matrix(s.phi, labels, labels)}, "efa-phi",
        "Factor correlations heat map",
        "The correlations of the " + std::to_string(s.factors) + " common factors as coloured cells.",
        "The factor correlations as a heat map.");
    html += beside(square_table("Factor correlations (Phi)", s.phi, labels), phi_figure);
    const matrix structure = labelled_matrix(s.structure, s.variables, labels);
    // The structure table shows only the factor columns, with no extra columns and no foot.
    html += pattern_table("Structure: correlations of the variables with the factors", structure, cut).html();
  }
  // The subtitle states oblique or orthogonal, decided by the same test as above.
  html += loading_plots(pattern, data_name,
                        std::string("common-factor solution of tarvona-efa, ") + (s.oblique() ? "oblique" : "orthogonal"));
  return {"efa", title, html};
}

}  // namespace tarvona::web_report
