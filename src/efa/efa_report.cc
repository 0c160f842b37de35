/*
 * Builds the plain-text report that format_efa_report returns as one string, with one block after
 * another: the settings, the sorted pattern with h2, u2, complexity and the variance accounted
 * for, phi and structure for an oblique solution, either the least-squares or the ordinary fit,
 * determinacy, bootstrap summaries, score adequacy, Heywood warnings and the list of files. Every
 * block begins with its own newline, so each can be appended or left out with no extra spacing.
 * The pattern, structure and interval blocks all take their row order from sorted_pattern_rows, so
 * those tables list variables in the same order. The helpers fixed, left, align_right and
 * factor_header keep every value column at column_width + 1 characters, so headers line up with
 * the numbers below them.
 */
#include "efa/efa_report.h"

#include <algorithm>
#include <cmath>

#include "matrix/matrix.h"
#include "polychoric/missing_answers.h"
#include "text/column_text.h"
#include "text/number_text.h"

namespace tarvona {

namespace {

// Variable labels are cut or padded to this many characters before the value columns start.
constexpr std::size_t name_width = 11;
// Each value column is one character wider than this, which leaves a space between neighbouring
// numbers.
constexpr std::size_t column_width = 8;

// Fixed notation; a value that rounds to zero shows no minus sign.
std::string fixed(double value, int decimals) {
  // format_fixed must give a non-empty string, because front() is read on the next line.
  std::string text(format_fixed(value, decimals).view());
  // For example, -0.001 at 2 decimals formats as "-0.00" and is shown as "0.00"; "-0.01" keeps its
  // sign because it contains the digit 1.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string left(const std::string& text, std::size_t width) {
  // Longer text is cut to the width, so a 15-character name keeps only its first 11 characters and
  // the columns stay aligned.
  const std::string cut = text.substr(0, width);
  return cut + std::string(width - cut.size(), ' ');
}

std::string factor_header(int factors, std::size_t indent) {
  std::string line(indent, ' ');
  // Labels are right-aligned in the same width as the numbers, so "Factor1" sits over the first
  // loading column.
  for (int k = 0; k < factors; ++k) line += align_right("Factor" + std::to_string(k + 1), column_width + 1);
  return line;
}

std::string count(long long n, const char* one, const char* many) {
  // Only exactly 1 takes the singular, so 0 reads "0 iterations".
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

const char* method_title(fit_method method) {
  switch (method) {
    case fit_method::minres:
      return "minres (minimum residual)";
    case fit_method::ml:
      return "ml (maximum likelihood)";
    case fit_method::pa:
      return "pa (iterated principal axes)";
    case fit_method::pc:
      return "pc (principal components)";
    case fit_method::dwls:
      return "dwls (diagonally weighted least squares)";
    case fit_method::uls:
      return "uls (unweighted least squares)";
  }
  // Reached only for a value outside the listed enumerators; the Method line then shows nothing
  // after "Method: ".
  return "";
}

std::string rotation_title(const efa_results& results, const efa_options& options) {
  const rotation_options& rotation = options.rotation;
  std::string title = rotation.criterion;
  // The parameter is named only for the criteria that use one: gamma for oblimin, epsilon for the
  // geomin pair, kappa for promax.
  if (rotation.criterion == "oblimin")
    title += " (gamma " + std::string(format_general(rotation.gamma, 6).view()) + ")";
  if (rotation.criterion == "geominT" || rotation.criterion == "geominQ")
    title += " (epsilon " + std::string(format_general(rotation.epsilon, 6).view()) + ")";
  if (rotation.criterion == "promax")
    title += " (kappa " + std::string(format_general(rotation.kappa, 6).view()) + ")";
  // The "none" check comes after the parameter text is built, but it returns its own fixed title,
  // so nothing built above is kept.
  if (rotation.criterion == "none") return "none (the unrotated solution)";
  // A single factor is not rotated, so the convergence and start counts of the rotation are left
  // out.
  if (results.factors == 1) return title + ", not applied to one factor";
  const rotation_result& solution = results.rotation;
  if (solution.normalized) title += ", Kaiser-normalised";
  title += solution.converged
               ? ", converged after " + count(solution.iterations, "iteration", "iterations")
               : ", NOT converged after " + count(solution.iterations, "iteration", "iterations");
  // The agreement among starts is reported only when more than one start was run.
  if (solution.starts > 1)
    title += "; " + std::to_string(solution.starts_at_minimum) + " of " + std::to_string(solution.starts) +
             " starts reached the lowest criterion";
  return title;
}

std::string settings_block(const efa_results& results, const efa_options& options) {
  const efa_input& input = results.input;
  std::string out = "Exploratory factor analysis of " + input.base + "\n";
  // The "(correlations)" mark is added when the input was not raw data.
  out += "  Input: " + input.source + (input.from_data ? "" : " (correlations)") + ", " +
         count(input.observations, "observation", "observations") + ", " +
         count(static_cast<long long>(input.names.size()), "variable", "variables") + "\n";
  const std::string missing = missing_summary_line(input.missing, input.pairwise_smoothed);
  // The missing-answers line appears only when missing_summary_line returns text for this input.
  if (!missing.empty()) out += "  " + missing + "\n";
  if (input.polychoric) {
    out += "  Correlations: polychoric, two-step maximum likelihood";
    out += input.polychoric->smoothed ? "; not positive definite, smoothed (as psych's cor.smooth)\n" : "\n";
    for (const bound_pair& pair : input.polychoric->bounds) {
      // Every pair whose polychoric estimate sits at a bound is named; a positive bound prints as
      // +1 and any other value as -1.
      out += "  At the bound " + std::string(pair.bound > 0 ? "+1" : "-1") + ": " +
             input.names[static_cast<std::size_t>(pair.row)] + " with " +
             input.names[static_cast<std::size_t>(pair.column)] + "\n";
    }
  }
  out += "  Factors: " + std::to_string(results.factors);
  if (results.factors_from_parallel) {
    // When parallel analysis chose the count, the note differs depending on whether its own count
    // equals the factors used.
    out += results.parallel_count == results.factors
               ? " (parallel analysis; give --factors to choose)"
               : " (parallel analysis suggests none; give --factors to choose)";
  }
  out += "\n";
  const factor_fit& fit = results.fit;
  out += "  Method: " + std::string(method_title(fit.method));
  // Principal components has no iterations, so pc gets no convergence text.
  if (fit.method != fit_method::pc)
    out += fit.converged ? ", converged after " + count(fit.iterations, "iteration", "iterations")
                         : ", NOT converged after " + count(fit.iterations, "iteration", "iterations");
  out += "\n  Rotation: " + rotation_title(results, options) + "\n";
  return out;
}

std::string pattern_block(const efa_results& results) {
  const Eigen::MatrixXd& pattern = results.rotation.pattern;
  const int factors = static_cast<int>(pattern.cols());
  // The same matrix is labelled as a rotated pattern or as unrotated loadings, depending on
  // results.rotated.
  std::string out = results.rotated ? "\nPattern (rotated loadings)" : "\nLoadings (unrotated)";
  out += ", sorted by factor; h2 communality, u2 uniqueness,\ncom Hofmann's complexity\n";
  out += "  " + left("Variable", name_width) + factor_header(factors, 0) + align_right("h2", column_width + 1) +
         align_right("u2", column_width + 1) + align_right("com", 6) + "\n";
  const std::vector<std::pair<int, bool>> rows = sorted_pattern_rows(pattern);
  for (const auto& [row, first] : rows) {
    // A blank line separates the factor groups; the first row of the first group is rows.front(),
    // so no blank line comes before the first group.
    if (first && row != rows.front().first) out += "\n";
    out += "  " + left(results.input.names[static_cast<std::size_t>(row)], name_width);
    for (int k = 0; k < factors; ++k) out += align_right(fixed(pattern(row, k), 2), column_width + 1);
    out += align_right(fixed(results.communalities(row), 2), column_width + 1) +
           align_right(fixed(results.uniquenesses(row), 2), column_width + 1) +
           align_right(fixed(results.complexity(row), 2), 6) + "\n";
  }
  // Proportion is each factor's SS loadings divided by the number of variables; for example, 3.2
  // over 10 variables gives 0.32, and Cumulative adds these proportions from Factor1 onward.
  const double p = static_cast<double>(pattern.rows());
  // The header is indented by the two leading spaces plus the label width, so its columns line up
  // with the numbers in the three rows below.
  out += "\n" + factor_header(factors, 2 + name_width) + "\n";
  std::string lines[3] = {"  " + left("SS loadings", name_width), "  " + left("Proportion", name_width),
                          "  " + left("Cumulative", name_width)};
  double cumulative = 0.0;
  for (int k = 0; k < factors; ++k) {
    cumulative += results.ss_loadings(k) / p;
    lines[0] += align_right(fixed(results.ss_loadings(k), 2), column_width + 1);
    lines[1] += align_right(fixed(results.ss_loadings(k) / p, 2), column_width + 1);
    lines[2] += align_right(fixed(cumulative, 2), column_width + 1);
  }
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

std::string square_block(const std::string& title, const Eigen::MatrixXd& values,
                         const std::vector<std::string>& names, bool sorted_rows,
                         const Eigen::MatrixXd& pattern) {
  const int factors = static_cast<int>(values.cols());
  std::string out = "\n" + title + "\n" + factor_header(factors, 2 + name_width) + "\n";
  std::vector<std::pair<int, bool>> rows;
  // Sorting follows the pattern, so values must have the pattern's rows when sorted_rows is true.
  // Otherwise rows keep their natural order and no row is marked first, so no blank lines appear.
  if (sorted_rows) {
    rows = sorted_pattern_rows(pattern);
  } else {
    for (int i = 0; i < values.rows(); ++i) rows.emplace_back(i, false);
  }
  for (const auto& [row, first] : rows) {
    if (first && row != rows.front().first) out += "\n";
    out += "  " + left(names[static_cast<std::size_t>(row)], name_width);
    for (int k = 0; k < factors; ++k) out += align_right(fixed(values(row, k), 2), column_width + 1);
    out += "\n";
  }
  return out;
}

// Anything below 0.00005 would print as 0.0000 at four decimals, so it is shown as a bound
// instead.
std::string p_value_text(double p) { return p < 0.00005 ? "p < 0.0001" : "p = " + fixed(p, 4); }

std::string fit_block(const efa_results& results) {
  const fit_statistics& fit = results.statistics;
  std::string out = "\nFit\n";
  // Each optional statistic gets a line only when it was computed. The degrees of freedom, RMSR
  // and empirical chi-square always get one.
  if (fit.objective) {
    out += "  Likelihood objective F: " + fixed(*fit.objective, 5) + "\n";
  }
  out += "  Degrees of freedom: " + fixed(fit.df, 0) + "\n";
  if (fit.chi_square) {
    out += "  Chi-square (Bartlett's correction): " + fixed(*fit.chi_square, 2);
    out += fit.p_value ? ", " + p_value_text(*fit.p_value) + "\n" : "\n";
  }
  if (fit.rmsea)
    out += "  RMSEA: " + fixed(*fit.rmsea, 4) + ", 90% interval " + fixed(*fit.rmsea_lower, 4) + " to " +
           fixed(*fit.rmsea_upper, 4) + "\n";
  if (fit.tli) out += "  Tucker-Lewis index: " + fixed(*fit.tli, 4) + "\n";
  if (fit.cfi) out += "  Comparative fit index (CFI): " + fixed(*fit.cfi, 4) + "\n";
  if (fit.bic) out += "  BIC: " + fixed(*fit.bic, 2) + "\n";
  // The reason why some indices are not defined is printed when undefined_reason holds text.
  if (!fit.undefined_reason.empty()) out += "  Not defined: " + fit.undefined_reason + "\n";
  if (fit.null_chi_square)
    out += "  Null model: chi-square " + fixed(*fit.null_chi_square, 2) + " on " + fixed(fit.null_df, 0) +
           " df\n";
  out += "  Root mean square of the off-diagonal residuals (RMSR): " + fixed(fit.rmsr, 4) + "\n";
  out += "  Empirical chi-square: " + fixed(fit.empirical_chi_square, 2) + "\n";
  return out;
}

std::string determinacy_block(const efa_results& results) {
  const int factors = static_cast<int>(results.determinacy.size());
  std::string out =
      "\nFactor score determinacy (correlation of each factor with its regression\nscore estimate)\n" +
      factor_header(factors, 2 + name_width) + "\n  " + left("Determinacy", name_width);
  for (int k = 0; k < factors; ++k) out += align_right(fixed(results.determinacy(k), 2), column_width + 1);
  return out + "\n";
}

std::string level_text(double level) { return std::string(format_general(100.0 * level, 6).view()) + "%"; }

std::string bootstrap_block(const efa_results& results) {
  // With no bootstrap run the block is empty and adds nothing to the report.
  if (!results.intervals) return "";
  const solution_intervals& intervals = *results.intervals;
  std::string out = "\nBootstrap: " + count(intervals.replicates, "replicate", "replicates") + ", " +
                    std::to_string(intervals.replicates - intervals.left_out) + " kept";
  if (intervals.left_out > 0) {
    std::string reasons;
    const std::pair<int, const char*> parts[] = {{intervals.not_converged, "not converged"},
                                                  {intervals.not_aligned, "factors not matched"},
                                                  {intervals.failed, "correlations not factorable"}};
    // Only causes with a non-zero count are listed, joined by commas, for example "3 not
    // converged, 9 factors not matched".
    for (const auto& [n, reason] : parts)
      if (n > 0) reasons += (reasons.empty() ? "" : ", ") + std::to_string(n) + " " + reason;
    out += ", " + std::to_string(intervals.left_out) + " left out (" + reasons + ")";
  }
  out += "\n  " + level_text(intervals.level) + " percentile intervals of the fit; SE the replicates' standard deviation\n";
  out += "  " + left("Index", name_width) + align_right("Estimate", 10) + align_right("Lower", 10) +
         align_right("Upper", 10) + align_right("SE", 10) + "\n";
  const fit_statistics& fit = results.statistics;
  for (const index_interval& index : intervals.fit) {
    // This table maps each interval's name to its display label and to the full-sample estimate.
    // An interval whose name is not in the table prints no row.
    const std::pair<const char*, std::pair<const char*, std::optional<double>>> known[] = {
        {"chi_square", {"Chi-square", fit.chi_square}}, {"rmsea", {"RMSEA", fit.rmsea}},
        {"tli", {"TLI", fit.tli}},                      {"cfi", {"CFI", fit.cfi}},
        {"rmsr", {"RMSR", fit.rmsr}},                   {"bic", {"BIC", fit.bic}}};
    for (const auto& [name, shown] : known) {
      if (index.name != name) continue;
      // Chi-square and BIC are large numbers and get two decimals; the other indices get four.
      const int decimals = index.name == "chi_square" || index.name == "bic" ? 2 : 4;
      // Any absent value, whether estimate, bound or standard error, prints as "-" so the row
      // keeps its columns.
      const auto value = [&](const std::optional<double>& v) { return v ? fixed(*v, decimals) : std::string("-"); };
      out += "  " + left(shown.first, name_width) + align_right(value(shown.second), 10) +
             align_right(value(index.lower), 10) + align_right(value(index.upper), 10) +
             align_right(value(index.standard_error), 10) + "\n";
    }
  }
  return out;
}

// Each loading between the bounds of its interval, as psych prints a
// bootstrapped solution.
std::string loading_intervals_block(const efa_results& results) {
  // Needs results.intervals to be set; format_efa_report calls this only when it is.
  const solution_intervals& intervals = *results.intervals;
  const Eigen::MatrixXd& pattern = results.rotation.pattern;
  const int factors = static_cast<int>(pattern.cols());
  constexpr std::size_t width = 8;
  std::string out = "\nLoadings and their " + level_text(intervals.level) + " bootstrap intervals, sorted by factor\n";
  out += "  " + left("Variable", name_width);
  // Each factor takes three columns: the lower bound, then the loading, then the upper bound.
  for (int k = 0; k < factors; ++k)
    out += align_right("low", width) + align_right("Factor" + std::to_string(k + 1), width) + align_right("upper", width);
  out += "\n";
  const std::vector<std::pair<int, bool>> rows = sorted_pattern_rows(pattern);
  for (const auto& [row, first] : rows) {
    if (first && row != rows.front().first) out += "\n";
    out += "  " + left(results.input.names[static_cast<std::size_t>(row)], name_width);
    for (int k = 0; k < factors; ++k)
      out += align_right(fixed(intervals.loadings.lower(row, k), 2), width) +
             align_right(fixed(pattern(row, k), 2), width) +
             align_right(fixed(intervals.loadings.upper(row, k), 2), width);
    out += "\n";
  }
  // An orthogonal solution, or one with fewer than two factors, has no factor correlations to
  // bound, so the block ends after the loadings.
  if (results.rotation.orthogonal || factors < 2) return out;
  out += "\nFactor correlations and their " + level_text(intervals.level) + " bootstrap intervals\n";
  out += "  " + left("", 17) + align_right("lower", 9) + align_right("estimate", 9) + align_right("upper", 9) + "\n";
  for (int a = 0; a < factors; ++a) {
    // Only pairs with a < b are listed, so each correlation appears once, for example
    // Factor1-Factor2 but not Factor2-Factor1.
    for (int b = a + 1; b < factors; ++b) {
      out += "  " + left("Factor" + std::to_string(a + 1) + "-Factor" + std::to_string(b + 1), 17) +
             align_right(fixed(intervals.phi.lower(a, b), 2), 9) +
             align_right(fixed(results.rotation.phi(a, b), 2), 9) +
             align_right(fixed(intervals.phi.upper(a, b), 2), 9) + "\n";
    }
  }
  return out;
}

// dwls and uls: the least-squares test in lavaan's terms, the robust
// (mean- and variance-adjusted) column beside the standard one.
std::string least_squares_fit_block(const efa_results& results) {
  // Needs results.least_squares to be set; format_efa_report uses this block in place of fit_block
  // only in that case.
  const least_squares_statistics& fit = *results.least_squares;
  // Only dwls is labelled WLSMV; every other method that reaches this block is labelled ULSMV.
  const bool dwls = results.fit.method == fit_method::dwls;
  std::string out = std::string("\nFit (") + (dwls ? "WLSMV" : "ULSMV") +
                    ": the robust column is the mean- and variance-adjusted test, scaled and shifted)\n";
  const int width = 14;
  const auto line = [&](const std::string& label, const std::string& standard, const std::string& robust) {
    out += "  " + left(label, 30) + align_right(standard, width) + align_right(robust, width) + "\n";
  };
  const auto p_text = [](const std::optional<double>& p) {
    if (!p) return std::string("-");
    // Uses the same 0.00005 cutoff as p_value_text, but without the "p" prefix so it fits in the
    // table column.
    return *p < 0.00005 ? std::string("< 0.0001") : fixed(*p, 4);
  };
  const auto interval = [](const least_squares_test& test) {
    // The interval prints as "lower-upper" at three decimals, for example "0.041-0.067".
    return fixed(test.rmsea_lower, 3) + "-" + fixed(test.rmsea_upper, 3);
  };
  line("", "Standard", "Robust");
  line("Chi-square", fixed(fit.standard.chi_square, 2), fixed(fit.scaled.chi_square, 2));
  line("Degrees of freedom", fixed(fit.standard.df, 0), fixed(fit.scaled.df, 0));
  line("p", p_text(fit.standard.p_value), p_text(fit.scaled.p_value));
  // The scaling factor and shift apply only to the robust test, so the Standard column is left
  // blank.
  line("Scaling factor, shift", "", fixed(fit.scaling_factor, 3) + ", " + fixed(fit.shift, 2));
  line("CFI", fixed(fit.standard.cfi, 4), fixed(fit.scaled.cfi, 4));
  line("Tucker-Lewis index", fixed(fit.standard.tli, 4), fixed(fit.scaled.tli, 4));
  line("RMSEA", fixed(fit.standard.rmsea, 4), fixed(fit.scaled.rmsea, 4));
  line("RMSEA 90% interval", interval(fit.standard), interval(fit.scaled));
  line("Null model chi-square", fixed(fit.standard.baseline_chi_square, 2), fixed(fit.scaled.baseline_chi_square, 2));
  out += "  SRMR: " + fixed(fit.srmr, 4) + "\n";
  out += "  Root mean square of the off-diagonal residuals (RMSR): " + fixed(results.statistics.rmsr, 4) + "\n";
  return out;
}

std::string adequacy_block(const efa_results& results) {
  if (!results.adequacy) return "";
  const score_adequacy& adequacy = *results.adequacy;
  // The number of factors comes from the length of the correlation vector; the other two vectors
  // are read at the same indices.
  const int factors = static_cast<int>(adequacy.correlation.size());
  // Every label below is padded to 42 characters, so the header is indented by 42 to line up with
  // their values.
  std::string out = "\nScore adequacy (regression scores)\n" + factor_header(factors, 42) + "\n";
  const std::pair<const char*, const Eigen::VectorXd*> lines[] = {
      {"  Correlation of scores with factors      ", &adequacy.correlation},
      {"  Multiple R square of scores with factors", &adequacy.r_squared},
      {"  Minimum correlation of possible scores  ", &adequacy.minimum_correlation}};
  for (const auto& [label, values] : lines) {
    out += label;
    for (int k = 0; k < factors; ++k) out += align_right(fixed((*values)(k), 2), column_width + 1);
    out += "\n";
  }
  return out;
}

std::string heywood_block(const efa_results& results) {
  // An empty Heywood list gives an empty block.
  if (results.fit.heywood.empty()) return "";
  std::string names;
  for (int variable : results.fit.heywood)
    names += (names.empty() ? "" : ", ") + results.input.names[static_cast<std::size_t>(variable)];
  // The verb agrees with the count: "has" for one variable, "have" for more.
  return "\nHeywood case: " + names + (results.fit.heywood.size() == 1 ? " has" : " have") +
         " a communality of 1 or more, or a uniqueness at its bound of 0.005;\n"
         "  the solution is improper there (too many factors, or too few observations?)\n";
}

}  // namespace

std::vector<std::pair<int, bool>> sorted_pattern_rows(const Eigen::MatrixXd& pattern) {
  const int p = static_cast<int>(pattern.rows());
  const int factors = static_cast<int>(pattern.cols());
  // The program's sort, on a matrix whose row labels are the row numbers.
  matrix stored(p, factors);
  for (int i = 0; i < p; ++i) {
    stored.setrowlab(i, std::to_string(i));
    for (int k = 0; k < factors; ++k) stored.at(i, k) = pattern(i, k);
  }
  const matrix sorted = stored.sort_pattern();
  std::vector<std::pair<int, bool>> rows;
  for (int i = 0; i < p; ++i) {
    std::string label = sorted.getrowlab(i);
    // The sort marks the first row of each group by setting the high bit of the label's first
    // byte. The bit is read here and then cleared so that std::stoi sees the plain row number.
    const bool first = (static_cast<unsigned char>(label[0]) & 0x80) != 0;
    label[0] = static_cast<char>(static_cast<unsigned char>(label[0]) & 0x7f);
    rows.emplace_back(std::stoi(label), first);
  }
  return rows;
}

std::string format_efa_report(const efa_results& results, const efa_options& options,
                              const std::vector<std::string>& files) {
  std::string out = settings_block(results, options);
  out += pattern_block(results);
  // Factor correlations and structure are shown only for an oblique solution.
  if (!results.rotation.orthogonal) {
    out += square_block(
        "Factor correlations (phi)", results.rotation.phi,
        [&] {
          std::vector<std::string> names;
          for (int k = 0; k < results.factors; ++k) names.push_back("Factor" + std::to_string(k + 1));
          return names;
        }(),
        false, results.rotation.pattern);
    out += square_block("Structure (correlations of the variables with the factors), sorted",
                        results.rotation.structure, results.input.names, true, results.rotation.pattern);
  }
  // A least-squares run gets the standard-and-robust table in place of the ordinary fit block.
  out += results.least_squares ? least_squares_fit_block(results) : fit_block(results);
  out += determinacy_block(results);
  out += bootstrap_block(results);
  // The loading intervals need both the --intervals style option and a bootstrap result.
  if (options.show_intervals && results.intervals) out += loading_intervals_block(results);
  out += adequacy_block(results);
  out += heywood_block(results);
  if (!files.empty()) {
    std::string line = "\nFiles:";
    for (const std::string& file : files) {
      // A line breaks before a file name that would push it past 79 characters. The count includes
      // the leading newline, and continuation lines start with "\n " so they are indented. For
      // example, a line of 75 characters followed by an 8-character name gives 84, so the name
      // starts a new line.
      if (line.size() + 1 + file.size() > 79) {
        out += line;
        line = "\n ";
      }
      line += " " + file;
    }
    out += line + "\n";
  }
  return out;
}

}  // namespace tarvona
