/*
 * Turns the results of the data checks into the report's Data, Adequacy and Number of factors
 * sections, each a page_section of id, title and HTML. Each section gathers label and value pairs
 * for facts() and rows for html_table, with variable names passed through escape_html. The
 * Adequacy and Number of factors sections stop early with a short note when fewer than two
 * variables vary, and check_sections puts out only a Data section with a missing note when there
 * are no results at all.
 */
#include "web_report/check_sections.h"

#include <cmath>
#include <cstdio>

#include "factor_retention/adequacy.h"
#include "check/check_report.h"
#include "text/number_text.h"
#include "web_report/html_table.h"
#include "web_report/html_text.h"

namespace tarvona::web_report {

namespace {

// j indexes results.names, the analysed variables.
std::string name_of(const check_results& results, int j) {
  return escape_html(results.names[static_cast<std::size_t>(j)]);
}

// Joins the names with ", "; an empty list gives an empty string.
std::string name_list(const check_results& results, const std::vector<int>& variables) {
  std::string out;
  for (std::size_t k = 0; k < variables.size(); ++k) out += (k ? ", " : "") + name_of(results, variables[k]);
  return out;
}

// Four decimals in exponent form, so a tiny determinant keeps its digits: 0.000123456 prints as
// "1.2346e-04".
std::string scientific(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4e", value);
  return text;
}

page_section data_section(const check_results& results) {
  const data_table& data = results.data;
  std::vector<std::pair<std::string, std::string>> entries = {
      {"File", code(data.file_name)},
      {"Observations", grouped_integer(data.observations)},
      {"Variables", grouped_integer(data.variables)},
      {"Value tokens that are not numbers",
       data.odd_value_count == 0 ? "none"
                                 : grouped_integer(data.odd_value_count) + " (tarvona reads them as shown below)"},
      {"Text after the last observation",
       data.text_after_data ? "yes; tarvona ignores it (is the header right?)" : "none"},
  };
  std::string constant = "none";
  if (!results.constant.empty()) {
    // Constant variables are named from data.labels, indexed by results.constant, not from
    // results.names.
    constant = std::to_string(results.constant.size()) + ", left out below (tarvona stops on a variance of 0): ";
    for (std::size_t k = 0; k < results.constant.size(); ++k)
      constant += (k ? ", " : "") + escape_html(data.labels[static_cast<std::size_t>(results.constant[k])]);
  }
  entries.push_back({"Constant variables", constant});
  // Near-duplicate pairs and isolated variables are listed only when the correlation matrix r
  // exists.
  if (results.analysable()) {
    std::string pairs = "none";
    if (!results.near_duplicates.empty()) {
      pairs.clear();
      for (std::size_t k = 0; k < results.near_duplicates.size(); ++k) {
        const auto [j, m] = results.near_duplicates[k];
        pairs += (k ? "; " : "") + name_of(results, j) + " and " + name_of(results, m) +
                 " (r = " + fixed_number(results.r(j, m), 4) + ")";
      }
    }
    entries.push_back({"Near-duplicate pairs (|r| &ge; " + fixed_number(near_duplicate_correlation, 2) + ")", pairs});
    std::string alone = "none";
    if (!results.isolated.empty()) {
      alone.clear();
      for (std::size_t k = 0; k < results.isolated.size(); ++k) {
        const int j = results.isolated[k];
        // The partner is whichever variable strongest_partner picks for j; the absolute value of
        // their r is printed.
        const int partner = strongest_partner(results.r, j);
        alone += (k ? "; " : "") + name_of(results, j) + " (largest |r| " +
                 fixed_number(std::abs(results.r(j, partner)), 4) + ", with " + name_of(results, partner) + ")";
      }
    }
    entries.push_back(
        {"Variables whose largest |r| with another is below " + fixed_number(isolated_correlation, 2), alone});
  }
  std::string html = facts(entries);
  if (!data.first_odd_values.empty()) {
    // The caption says "The first" when fewer tokens are listed than were counted, for example 20
    // listed of 35.
    html_table table(data.first_odd_values.size() < static_cast<std::size_t>(data.odd_value_count)
                         ? "The first value tokens that are not numbers"
                         : "Value tokens that are not numbers",
                     {{"Line", true}, {"Observation"}, {"Variable"}, {"Text"}, {"Read as", true}});
    for (const odd_value& value : data.first_odd_values) {
      table.add_row(std::to_string(value.line),
                    {text_cell(value.observation), text_cell(value.variable), text_cell(value.text),
                     {std::string(format_general(value.read_as, 6).view()), true, {}}});
    }
    html += table.html();
  }
  return {"data", "Data", html};
}

page_section adequacy_section(const check_results& results) {
  if (!results.analysable())
    return {"adequacy", "Adequacy", paragraph("Not computed: fewer than two variables vary.")};
  const adequacy_result& adequacy = results.adequacy;
  std::string html;
  // A singular R lists each collinear variable with those it depends on, states a determinant of
  // 0, and returns without Bartlett's test, KMO or the MSA table.
  if (adequacy.singular()) {
    html += paragraph(
        "R is singular: these variables are exact linear combinations of variables before them. Leave one of "
        "each out before factoring.");
    html += "<ul>\n";
    for (const collinear_variable& variable : adequacy.collinear)
      html += "<li>" + name_of(results, variable.variable) + ": a combination of " +
              name_list(results, variable.depends_on) + "</li>\n";
    html += "</ul>\n";
    html += facts({{"Determinant of R", "0 (singular)"},
                   {"Bartlett&rsquo;s test of sphericity", "not defined, since ln |R| is not finite"},
                   {"Kaiser-Meyer-Olkin measure", "cannot be computed without the inverse of R"}});
    return {"adequacy", "Adequacy", html};
  }
  std::vector<std::pair<std::string, std::string>> entries = {
      {"Determinant of R", scientific(adequacy.determinant) + " (ln |R| = " +
                               fixed_number(adequacy.log_determinant, 4) + ")"}};
  if (adequacy.bartlett_defined) {
    entries.push_back({"Bartlett&rsquo;s test of sphericity",
                       "&chi;&sup2; = " + fixed_number(adequacy.chi_square, 2) + ", df = " +
                           fixed_number(adequacy.degrees_of_freedom, 0) + ", " +
                           (adequacy.p_value < 0.00005 ? "p &lt; 0.0001" : "p = " + fixed_number(adequacy.p_value, 4))});
  } else {
    entries.push_back({"Bartlett&rsquo;s test of sphericity",
                       "not defined, too few observations (n &minus; 1 &minus; (2p + 5)/6 is not positive)"});
  }
  // KMO and the MSA table appear only when there is one MSA per variable of R; otherwise only the
  // note is given.
  const bool measured = adequacy.msa.size() == results.r.rows();
  entries.push_back({"Kaiser-Meyer-Olkin measure",
                     measured ? fixed_number(adequacy.kmo, 4) + ", " + kaiser_band(adequacy.kmo)
                              : "cannot be computed (R is not positive definite)"});
  html += facts(entries);
  if (measured) {
    html_table table("Measures of sampling adequacy (MSA) and squared multiple correlations (SMC)",
                     {{"Variable"}, {"MSA", true}, {"Kaiser&rsquo;s band"}, {"SMC", true}});
    for (Eigen::Index j = 0; j < results.r.rows(); ++j) {
      table.add_row(results.names[static_cast<std::size_t>(j)],
                    {number_cell(adequacy.msa(j), 4, adequacy.msa(j) < 0.5 ? "faint" : ""),
                     text_cell(kaiser_band(adequacy.msa(j))), number_cell(adequacy.smc(j), 4)});
    }
    html += table.html();
  }
  return {"adequacy", "Adequacy", html};
}

page_section count_section(const check_results& results, const check_options& options) {
  if (!results.analysable())
    return {"number-of-factors", "Number of factors", paragraph("Not computed: fewer than two variables vary.")};
  // A negative parallel_factors means common factors were not computed, so their two columns are
  // left out.
  const bool factors = results.parallel_factors >= 0;
  // The options of the sentence stay whole on one line: "-N3", not "-" and "N3".
  std::string sentence = escape_html(suggestion_sentence(results));
  // Wraps each "-N" option, up to the next space, in a code element. For "-N3 " the option is
  // "-N3", and the tags add 28 characters (21 for the opening tag, 7 for the closing), so `at`
  // lands just past the closing tag and the search cannot find the same option again. With no
  // space after it, end is npos and the option runs to the end of the sentence.
  for (std::size_t at = sentence.find("-N"); at != std::string::npos; at = sentence.find("-N", at)) {
    const std::size_t end = sentence.find(' ', at);
    const std::string option = sentence.substr(at, end - at);
    sentence.replace(at, option.size(), "<code class=\"option\">" + option + "</code>");
    at += option.size() + 28;
  }
  std::string html = paragraph("<strong>" + sentence + "</strong>");
  html += facts({{"Eigenvalues of at least 1 (tarvona&rsquo;s default rule)", std::to_string(results.default_count)},
                 {"Parallel analysis", std::to_string(options.iterations) + " iterations, quantile " +
                                           std::string(format_general(options.quantile, 6).view()) + ", seed " +
                                           std::to_string(options.seed)}});
  std::vector<column> columns = {{"No.", false}, {"Components: observed", true}, {"simulated", true}};
  if (factors) {
    columns.push_back({"Common factors: observed", true});
    columns.push_back({"simulated", true});
  }
  html_table parallel("Parallel analysis: observed eigenvalues against the simulated quantile", columns);
  for (Eigen::Index k = 0; k < results.eigenvalues.size(); ++k) {
    // Component k is bold when it lies within the first parallel_components eigenvalues.
    const std::string kept_component = k < results.parallel_components ? "strong" : "";
    std::vector<cell> cells = {number_cell(results.eigenvalues(k), 4, kept_component),
                               number_cell(results.parallel.components(k), 4)};
    if (factors) {
      cells.push_back(
          number_cell(results.reduced_eigenvalues(k), 4, k < results.parallel_factors ? "strong" : ""));
      cells.push_back(number_cell(results.parallel.factors(k), 4));
    }
    parallel.add_row(std::to_string(k + 1), cells);
  }
  parallel.set_note("Bold: above the simulated quantile, in an unbroken run from the first." +
                    std::string(factors ? "" : " Common factors: not computed, since R is singular (no SMCs)."));
  html += "<h3 id=\"parallel-analysis\">Parallel analysis</h3>\n" + parallel.html();

  html_table map("Minimum average partial test, m components partialled out",
                 {{"m"}, {"Average squared partial r", true}, {"Average fourth power", true}});
  // Steps count from m = 0; a step that is not defined shows "not defined" in both columns and no
  // number.
  for (std::size_t m = 0; m < results.map.steps.size(); ++m) {
    const map_step& step = results.map.steps[m];
    const int at = static_cast<int>(m);
    if (!step.defined) {
      map.add_row(std::to_string(m), {{"not defined", false, {}}, {"not defined", false, {}}});
      continue;
    }
    // A value is bold when its index is the recorded minimum for that column; the two columns may
    // have different minima.
    map.add_row(std::to_string(m), {number_cell(step.squared, 6, at == results.map.squared_minimum ? "strong" : ""),
                                    number_cell(step.fourth, 6, at == results.map.fourth_minimum ? "strong" : "")});
  }
  map.set_note("Bold: the smallest average.");
  html += "<h3 id=\"map-test\">Velicer&rsquo;s minimum average partial test</h3>\n" + map.html();
  return {"number-of-factors", "Number of factors", html};
}

}  // namespace

std::vector<page_section> check_sections(const std::optional<check_results>& results,
                                         const check_options& options, const std::string& data_file) {
  // Without results, only the Data section is put out, with a note on how to make the data set.
  if (!results) {
    return {{"data", "Data",
             missing_note("the data set " + code(data_file) +
                              ", and with it the checks of the data, their adequacy and the number of factors",
                          code("tarvona-import FILE.csv NAME") + " makes a data set from a CSV file.")}};
  }
  // The sections come in this fixed order: data, adequacy, then number of factors.
  return {data_section(*results), adequacy_section(*results), count_section(*results, options)};
}

}  // namespace tarvona::web_report
