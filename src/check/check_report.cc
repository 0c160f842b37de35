/*
 * Builds the text report from the check results. data_block, adequacy_block and count_block each
 * return a block of lines, and count_block draws on parallel_table and map_table.
 * format_check_report joins the blocks with blank lines, adds the scree plot note and the wrapped
 * suggestion sentence. Text that can run long goes through wrapped, and numbers go through fixed
 * or scientific. When results.analysable() is false, the data block stops after the constant
 * variables and the later blocks print a single "Not computed" line.
 */
#include "check/check_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "polychoric/missing_answers.h"
#include "text/column_text.h"
#include "text/number_text.h"

namespace tarvona {

namespace {

// page_width is the column limit that wrapped fills to; listed_pairs caps how many near-duplicate
// pairs are printed by name.
constexpr std::size_t page_width = 78;
constexpr std::size_t listed_pairs = 10;

// Fixed notation; a value that rounds to zero shows no minus sign.
std::string fixed(double value, int decimals) {
  std::string text(format_fixed(value, decimals).view());
  // For example, -0.00004 at 4 decimals formats as "-0.0000". Every character after the sign is
  // '-', '0' or '.', so the sign is dropped and "0.0000" is shown. "-0.0001" keeps its sign
  // because the '1' is found.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string scientific(double value) {
  char text[32];
  // Four decimals in the mantissa, so 0.000123456 prints as "1.2346e-04"; 32 bytes hold any double
  // in this form.
  std::snprintf(text, sizeof text, "%.4e", value);
  return text;
}

// Words after `first` (the start of the first line), filled into lines of at
// most 78 columns; continuation lines start with `indent` blanks.
std::string wrapped(const std::string& first, std::string_view words, std::size_t indent) {
  // `first` counts toward the first line's width, and `indent` counts toward each later line's
  // width.
  std::string out = first;
  std::size_t line_start = 0;
  bool line_has_word = false;
  std::size_t at = 0;
  while (at < words.size()) {
    // find gives npos after the last blank; min clamps it, so the last word runs to the end of
    // words.
    const std::size_t end = std::min(words.find(' ', at), words.size());
    const std::string_view word = words.substr(at, end - at);
    // Past the last word, at becomes words.size() + 1 and the loop ends.
    at = end + 1;
    // A run of blanks gives empty words, which are skipped, so words end up separated by one
    // blank.
    if (word.empty()) continue;
    // The column counts from the start of the current output line, so `first` or the indent blanks
    // count too.
    const std::size_t column = out.size() - line_start;
    // Only a line that already holds a word is broken. A word longer than the page stays whole on
    // its own line, possibly past column 78. If nothing is broken and `first` does not end in a
    // blank, one blank is added: "  R is singular:" ends at column 16 with ':', so the first word
    // follows after a blank.
    if (line_has_word && column + 1 + word.size() > page_width) {
      out += '\n';
      line_start = out.size();
      out += std::string(indent, ' ');
      line_has_word = false;
    } else if (line_has_word || (column > 0 && out.back() != ' ')) {
      out += ' ';
    }
    out += word;
    line_has_word = true;
  }
  return out + "\n";
}

// Indices are looked up in results.names, the names the analysis uses.
std::string name_list(const check_results& results, const std::vector<int>& variables) {
  std::string list;
  for (std::size_t i = 0; i < variables.size(); ++i) {
    if (i > 0) list += ", ";
    list += column_label(results.names[static_cast<std::size_t>(variables[i])], 20);
  }
  return list;
}

// Indices are looked up in data.labels, the labels as read from the file; constant variables are
// listed this way.
std::string file_names(const check_results& results, const std::vector<int>& variables) {
  std::string list;
  for (std::size_t i = 0; i < variables.size(); ++i) {
    if (i > 0) list += ", ";
    list += column_label(results.data.labels[static_cast<std::size_t>(variables[i])], 20);
  }
  return list;
}

std::string odd_values_block(const data_table& data) {
  if (data.odd_value_count == 0) return "  Value tokens that are not numbers: none\n";
  // first_odd_values holds only the first few odd values, so with 14 odd values and 10 kept, the
  // line reads "14; the first 10, read by tarvona as shown".
  const bool all = data.odd_value_count <= static_cast<long long>(data.first_odd_values.size());
  std::string out =
      "  Value tokens that are not numbers: " + std::to_string(data.odd_value_count) +
      (all ? "; tarvona reads them as shown:\n"
           : "; the first " + std::to_string(data.first_odd_values.size()) + ", read by tarvona as shown:\n");
  out += "      Line  Observation  Variable     Text                      Read as\n";
  for (const odd_value& value : data.first_odd_values) {
    // Each text column is cut to 11 characters and padded to 12 columns; the value read is
    // right-aligned in 12 columns.
    out += "    " + align_right(std::to_string(value.line), 6) + "  " + align_left(column_label(value.observation, 11), 12) +
           " " + align_left(column_label(value.variable, 11), 12) + " " + align_left(column_label(value.text, 19), 20) + " " +
           align_right(std::string(format_general(value.read_as, 6).view()), 12) + "\n";
  }
  return out;
}

std::string data_block(const check_results& results) {
  const data_table& data = results.data;
  std::string out = "1. Data: " + column_label(data.file_name, 60) + "\n";
  out += "  Observations: " + std::to_string(data.observations) + "\n";
  out += "  Variables: " + std::to_string(data.variables) + "\n";
  // When the summary comes back empty, nothing about missing answers is printed.
  const std::string missing = missing_summary_line(data.missing, results.pairwise_smoothed);
  if (!missing.empty()) out += wrapped("  ", missing, 4);
  out += odd_values_block(data);
  out += "  Text after the last observation: ";
  out += data.text_after_data ? "yes; tarvona ignores it (is the header right?)\n" : "none\n";
  if (results.constant.empty()) {
    out += "  Constant variables: none\n";
  } else {
    out += "  Constant variables: " + std::to_string(results.constant.size()) +
           ", left out below (tarvona stops on a variance of 0):\n";
    out += wrapped("    ", file_names(results, results.constant), 4);
  }
  // The near-duplicate and isolated lists need correlations among varying variables, so the block
  // stops here when there are fewer than two.
  if (!results.analysable()) return out;

  const std::string near = "  Near-duplicate pairs (|r| >= " + fixed(near_duplicate_correlation, 2) + "): ";
  if (results.near_duplicates.empty()) {
    out += near + "none\n";
  } else {
    out += near + std::to_string(results.near_duplicates.size()) + "\n";
    // With 13 pairs, 10 are printed and then "and 3 more".
    for (std::size_t i = 0; i < results.near_duplicates.size() && i < listed_pairs; ++i) {
      // j and k index both results.names and the matrix results.r.
      const auto [j, k] = results.near_duplicates[i];
      out += "    " + column_label(results.names[static_cast<std::size_t>(j)], 20) + " and " +
             column_label(results.names[static_cast<std::size_t>(k)], 20) + ": r = " + fixed(results.r(j, k), 4) +
             "\n";
    }
    if (results.near_duplicates.size() > listed_pairs)
      out += "    and " + std::to_string(results.near_duplicates.size() - listed_pairs) + " more\n";
  }
  const std::string alone =
      "  Variables whose largest |r| with another is below " + fixed(isolated_correlation, 2) + ": ";
  if (results.isolated.empty()) {
    out += alone + "none\n";
  } else {
    out += alone + std::to_string(results.isolated.size()) + "\n";
    for (int j : results.isolated) {
      // The partner's r with j is what gets printed as j's largest |r|.
      const int partner = strongest_partner(results.r, j);
      out += "    " + column_label(results.names[static_cast<std::size_t>(j)], 20) + ": largest |r| " +
             fixed(std::abs(results.r(j, partner)), 4) + " (with " +
             column_label(results.names[static_cast<std::size_t>(partner)], 20) + ")\n";
    }
  }
  return out;
}

std::string adequacy_block(const check_results& results) {
  std::string out = "2. Adequacy\n";
  if (!results.analysable()) return out + "  Not computed: fewer than two variables vary.\n";
  // The polychoric details appear only when that result is present; otherwise the correlations
  // line is left out.
  if (results.polychoric) {
    out += "  Correlations: polychoric (two-step maximum likelihood)";
    out += results.polychoric->smoothed ? "; not positive definite, smoothed\n" : "\n";
    // A positive bound prints as +1, and anything else prints as -1.
    for (const bound_pair& pair : results.polychoric->bounds) {
      out += "  At the bound " + std::string(pair.bound > 0 ? "+1" : "-1") + ": " +
             results.names[static_cast<std::size_t>(pair.row)] + " with " +
             results.names[static_cast<std::size_t>(pair.column)] + "\n";
    }
  }
  const adequacy_result& adequacy = results.adequacy;
  // With a singular R, the block explains the collinear variables, prints a determinant of 0 and
  // returns before Bartlett's test and KMO.
  if (adequacy.singular()) {
    out += wrapped(
        "  R is singular:", "these variables are exact linear combinations of variables before them:", 2);
    for (const collinear_variable& variable : adequacy.collinear) {
      out += wrapped("    " + column_label(results.names[static_cast<std::size_t>(variable.variable)], 20) +
                         ": a combination of",
                     name_list(results, variable.depends_on), 6);
    }
    out += "  Determinant of R: 0 (singular)\n";
    out += "  Bartlett's test of sphericity: not defined, since ln |R| is not finite\n";
    out += wrapped("  Kaiser-Meyer-Olkin measure, measures of sampling adequacy:",
                   "cannot be computed, since they need the inverse of R, which a singular R has not.", 2);
    return out;
  }
  out += "  Determinant of R: " + scientific(adequacy.determinant) +
         " (ln |R| = " + fixed(adequacy.log_determinant, 4) + ")\n";
  // A p below 0.00005 would print as 0.0000 at four decimals, so it is shown as "p < 0.0001"
  // instead.
  if (adequacy.bartlett_defined) {
    out += "  Bartlett's test of sphericity: chi2 = " + fixed(adequacy.chi_square, 2) +
           ", df = " + fixed(adequacy.degrees_of_freedom, 0) + ", " +
           (adequacy.p_value < 0.00005 ? "p < 0.0001" : "p = " + fixed(adequacy.p_value, 4)) + "\n";
  } else {
    out += wrapped("  Bartlett's test of sphericity:",
                   "not defined, too few observations (n - 1 - (2p + 5)/6 is not positive)", 2);
  }
  // When the MSA vector does not have one entry per variable, the MSAs were not computed, and
  // neither the KMO nor the table is printed.
  if (adequacy.msa.size() != results.r.rows()) {
    out += "  Kaiser-Meyer-Olkin measure: cannot be computed (R is not positive definite)\n";
    return out;
  }
  out += "  Kaiser-Meyer-Olkin measure: " + fixed(adequacy.kmo, 4) + ", " + kaiser_band(adequacy.kmo) + "\n";
  out += "  By variable: measure of sampling adequacy, squared multiple correlation\n";
  out += "    Variable                MSA  Kaiser's band       SMC\n";
  // Each row gives the name cut to 20 characters, MSA in 7 columns, the band in 14 and SMC in 10,
  // matching the header above.
  for (Eigen::Index j = 0; j < results.r.rows(); ++j) {
    out += "    " + align_left(column_label(results.names[static_cast<std::size_t>(j)], 20), 20) +
           align_right(fixed(adequacy.msa(j), 4), 7) + "  " + align_left(kaiser_band(adequacy.msa(j)), 14) +
           align_right(fixed(adequacy.smc(j), 4), 10) + "\n";
  }
  return out;
}

std::string parallel_table(const check_results& results, const check_options& options) {
  // A negative parallel_factors means the common factors were not computed, so their columns are
  // dropped and a note is added at the end.
  const bool factors = results.parallel_factors >= 0;
  std::string out = "  Parallel analysis: " + std::to_string(options.iterations) +
                    (results.polychoric ? " resampled data sets (each item shuffled apart), quantile "
                                        : " iterations, quantile ") +
                    std::string(format_general(options.quantile, 6).view()) + ", seed " +
                    std::to_string(options.seed) + "\n";
  out += std::string("                   Components") + (factors ? "          Common factors" : "") + "\n";
  out += std::string("       No.   Observed  Simulated") + (factors ? "     Observed  Simulated" : "") + "\n";
  for (Eigen::Index k = 0; k < results.eigenvalues.size(); ++k) {
    std::string line =
        "    " + align_right(std::to_string(k + 1), 6) + align_right(fixed(results.eigenvalues(k), 4), 11) +
        align_right(fixed(results.parallel.components(k), 4), 11) + (k < results.parallel_components ? " +" : "  ");
    if (factors) {
      line += align_right(fixed(results.reduced_eigenvalues(k), 4), 11) +
              align_right(fixed(results.parallel.factors(k), 4), 11) + (k < results.parallel_factors ? " +" : "");
    }
    while (line.back() == ' ') line.pop_back();
    // Blank marks left trailing blanks on the line, and these were trimmed, so no printed line
    // ends in a blank.
    out += line + "\n";
  }
  out += wrapped("  +:", "above the simulated quantile, in an unbroken run from the first.", 2);
  if (!factors) out += "  Common factors: not computed, since R is singular (no SMCs).\n";
  return out;
}

std::string map_table(const check_results& results) {
  const map_result& map = results.map;
  std::string out = "  Minimum average partial test, m components partialled out:\n";
  out += "         m     Squared  Fourth power\n";
  // m starts at 0, the step with nothing partialled out.
  for (std::size_t m = 0; m < map.steps.size(); ++m) {
    const map_step& step = map.steps[m];
    std::string line = "    " + align_right(std::to_string(m), 6);
    if (!step.defined) {
      line += "   not defined (no variance left)";
    } else {
      // "<" marks the step whose index equals squared_minimum or fourth_minimum.
      line += align_right(fixed(step.squared, 6), 12) + (static_cast<int>(m) == map.squared_minimum ? " <" : "  ") +
              align_right(fixed(step.fourth, 6), 12) + (static_cast<int>(m) == map.fourth_minimum ? " <" : "");
    }
    while (line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  out += "  <: the smallest average.\n";
  return out;
}

std::string count_block(const check_results& results, const check_options& options) {
  std::string out = "3. Number of factors\n";
  if (!results.analysable()) return out + "  Not computed: fewer than two variables vary.\n";
  out +=
      "  Eigenvalues of at least 1 (tarvona's default rule): " + std::to_string(results.default_count) + "\n";
  out += parallel_table(results, options);
  out += map_table(results);
  return out;
}

// A negative count gives "not computed", 0 gives "no factor", and 3 gives "-N3", each followed by
// the rule in parentheses.
std::string suggestion(int count, const std::string& rule) {
  if (count < 0) return "not computed (" + rule + ")";
  if (count == 0) return "no factor (" + rule + ")";
  return "-N" + std::to_string(count) + " (" + rule + ")";
}

}  // namespace

std::string suggestion_sentence(const check_results& results) {
  if (!results.analysable()) return "Suggested: nothing, since fewer than two variables vary.";
  std::string sentence = "Suggested: " + suggestion(results.parallel_factors, "parallel analysis, factors") +
                         "; " + suggestion(results.parallel_components, "parallel analysis, components") +
                         "; " + suggestion(results.map.squared_minimum, "MAP") + "; ";
  // The fourth-power MAP is named only when its minimum differs from the squared one.
  if (results.map.fourth_minimum != results.map.squared_minimum)
    sentence += suggestion(results.map.fourth_minimum, "MAP, fourth power") + "; ";
  return sentence + "the default rule keeps " + std::to_string(results.default_count) + ".";
}

std::string format_check_report(const check_results& results, const check_options& options) {
  std::string out = data_block(results);
  out += "\n" + adequacy_block(results);
  out += "\n" + count_block(results, options);
  out += "\n4. Scree plot\n";
  // Without a plot file, the report says how to ask for one; otherwise it names the file, cut to
  // 60 characters.
  out += options.plot_file.empty() ? "  Not drawn; --plot FILE draws it (.svg, .png or .pdf).\n"
                                   : wrapped("  Drawn into", column_label(options.plot_file, 60) + ".", 4);
  // An indent of 11 lines continuation lines up under the text after "Suggested: ", which is 11
  // characters long.
  out += "\n" + wrapped("", suggestion_sentence(results), 11);
  return out;
}

}  // namespace tarvona
