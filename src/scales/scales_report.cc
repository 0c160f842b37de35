/*
 * Renders the plain-text report of a run as one string. A header block gives the data set, missing
 * answers, where the items came from, the polychoric and reversal settings and the bootstrap. It
 * is followed by one block per scale from format_scale, then the general factor and the scores
 * file. Lists of names go through wrapped, which fills words into 78-column lines with a hanging
 * indent. Labels are cut with column_label, so a long name cannot push a line past the page. Unset
 * optional values print as "--" or a phrase such as "not computed".
 */
#include "scales/scales_report.h"

#include <optional>

#include "polychoric/missing_answers.h"
#include "scales/scale_scores.h"
#include "text/column_text.h"
#include "text/number_text.h"

namespace tarvona {

namespace {

// Used by wrapped only; the item table's columns are laid out with fixed widths of their own.
constexpr std::size_t page_width = 78;

// Fixed notation; a value that rounds to zero shows no minus sign.
std::string fixed(double value, int decimals) {
  std::string text(format_fixed(value, decimals).view());
  // With 4 decimals, -0.00004 formats as "-0.0000"; every character is '-', '0' or '.', so the
  // sign is dropped and "0.0000" is shown. "-0.0012" keeps its sign because of the '1'.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string fixed(const std::optional<double>& value, int decimals, const char* missing = "--") {
  return value ? fixed(*value, decimals) : missing;
}

// `first`, then the words, filled into lines of at most 78 columns;
// continuation lines start with `indent` blanks.
std::string wrapped(const std::string& first, const std::vector<std::string>& words, std::size_t indent) {
  // line_start is the offset in `out` where the current line begins, so out.size() - line_start is
  // that line's width so far.
  std::string out = first;
  std::size_t line_start = 0;
  bool line_has_word = false;
  for (const std::string& word : words) {
    // The 1 counts the blank before the word. Because of line_has_word, the first word always
    // joins `first`: with a 70-byte `first` and an 8-byte word, 70 + 1 + 8 = 79 > 78, yet the word
    // still goes on that line, and a word is never split.
    const bool fits = out.size() - line_start + 1 + word.size() <= page_width;
    if (!fits && line_has_word) {
      out += "\n" + std::string(indent, ' ');
      // line_start is set back by `indent`, so the indent counts toward the 78 columns of the new
      // line.
      line_start = out.size() - indent;
      out += word;
    } else {
      // A blank is added only when `first` is non-empty and does not end in one, so "  Note:" gets
      // a single blank before its first word.
      if (!out.empty() && out.back() != ' ') out += ' ';
      out += word;
    }
    line_has_word = true;
  }
  return out + "\n";
}

// Splits on single blanks only; runs of blanks yield no empty words, and tabs or line ends stay
// inside words.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

std::vector<std::string> names_of(const std::vector<int>& variables, const std::vector<std::string>& labels,
                                  std::size_t width = 40) {
  std::vector<std::string> names;
  for (int variable : variables) names.push_back(column_label(labels[static_cast<std::size_t>(variable)], width));
  return names;
}

// "  Bootstrap 95% interval of NAME: a to b (SE s)", or that it has none.
std::string interval_line(const std::string& name, const value_interval& interval, double level) {
  // The level is shown as a percent, so a level of 0.95 reads as 95%.
  const std::string percent = std::string(format_general(100.0 * level, 6).view()) + "%";
  // Only the lower bound is tested; when it is set, upper and standard_error are dereferenced and
  // must be set too.
  if (!interval.lower) return "  Bootstrap " + percent + " interval of " + name + ": not computed\n";
  return "  Bootstrap " + percent + " interval of " + name + ": " + fixed(*interval.lower, 4) + " to " +
         fixed(*interval.upper, 4) + " (SE " + fixed(*interval.standard_error, 4) + ")\n";
}

// `intervals` is null without a bootstrap. When it is given, results.intervals must be set too,
// since its level is read for the interval lines.
std::string format_scale(const scale_statistics& scale, const scales_results& results,
                         const scale_intervals* intervals) {
  std::vector<std::string> items;
  for (const item_statistics& item : scale.items)
    items.push_back((item.reversed ? "-" : "") +
                    column_label(results.labels[static_cast<std::size_t>(item.variable)], 40));
  // The heading is the name cut to 20 bytes, the item count, then the items with a '-' before each
  // reversed one, wrapped with a four-blank indent.
  std::string out =
      wrapped(column_label(scale.name, 20) + ": " + std::to_string(scale.items.size()) + " items:", items, 4);
  out += "  Cronbach's alpha: " + fixed(scale.alpha, 4) + " (95% CI " + fixed(scale.alpha_low, 4) + " to " +
         fixed(scale.alpha_high, 4) + ", Feldt); standardised " + fixed(scale.std_alpha, 4) + "\n";
  out += "  Guttman's lambda6: " + fixed(scale.lambda6, 4, "not computed") + "\n";
  out += "  McDonald's omega total: " + fixed(scale.omega_total, 4, "not computed") + "\n";
  if (intervals) {
    out += interval_line("alpha", intervals->alpha, results.intervals->level);
    out += interval_line("omega total", intervals->omega_total, results.intervals->level);
  }
  out += "  Inter-item r: average " + fixed(scale.average_r, 4) + ", median " + fixed(scale.median_r, 4) +
         "; signal/noise " + fixed(scale.signal_noise, 2, "not defined") + "\n";
  out +=
      "  Scale score (mean of the items): mean " + fixed(scale.mean, 4) + ", sd " + fixed(scale.sd, 4) + "\n";
  // Each note is split into words and wrapped under "  Note:".
  for (const std::string& note : scale.notes) out += wrapped("  Note:", words_of(note), 4);
  out += "    Item              Mean      SD  r.drop   r.cor  alpha if dropped\n";
  bool raises = false, against = false;
  for (const item_statistics& item : scale.items) {
    // Reversed names are cut to 10 bytes so that, with " (-)" added, they still fit the 14-byte
    // name column.
    std::string name =
        column_label(results.labels[static_cast<std::size_t>(item.variable)], item.reversed ? 10 : 14);
    if (item.reversed) name += " (-)";
    std::string flags;
    if (item.raises_alpha) flags += " +";
    if (item.against_key) flags += " !";
    // Kept across the rows so each legend line below is printed only when some item carries its
    // flag.
    raises = raises || item.raises_alpha;
    against = against || item.against_key;
    // Column widths 14, 10, 8, 8, 8 and 18 line up with the heading above; the flags go after the
    // last column.
    out += "    " + align_left(name, 14) + align_right(fixed(item.mean, 4), 10) + align_right(fixed(item.sd, 4), 8) +
           align_right(fixed(item.r_drop, 4), 8) + align_right(fixed(item.r_cor, 4), 8) +
           align_right(fixed(item.alpha_if_dropped, 4), 18) + flags + "\n";
  }
  bool reversed = false;
  for (const item_statistics& item : scale.items) reversed = reversed || item.reversed;
  if (reversed) out += "  (-): reversed, high + low - x.\n";
  if (raises) out += "  +: alpha is higher without the item.\n";
  if (against) out += "  !: keyed against the rest of the scale (r.drop below 0); is its key right?\n";
  return out;
}

}  // namespace

std::string format_scales_report(const scales_results& results, const scales_options& options) {
  // The heading uses "scale" only for exactly one scale; the data file name is cut to 60 bytes.
  std::string out = "Scales of " + column_label(results.data_file, 60) + ": " +
                    std::to_string(results.observations) + " observations, " +
                    std::to_string(results.scales.size()) +
                    (results.scales.size() == 1 ? " scale" : " scales") + "\n";
  const std::string missing = missing_summary_line(results.missing, false);
  // The summary is split at its first ':' and the blank after it. For "Label: a b c" the line
  // starts "  Label:", and a, b and c are wrapped after it.
  if (!missing.empty())
    out += wrapped("  " + missing.substr(0, missing.find(':') + 1),
                   words_of(missing.substr(missing.find(':') + 2)), 4);
  // Keys files have no loadings, so the loading rule and the three lists of left-out or turned
  // factors appear only for a pattern source.
  if (options.source == item_source::keys) {
    out += "  Items from the keys file " + column_label(results.items_from, 50) + "\n";
  } else {
    const std::string minimum(format_general(options.min_loading, 6).view());
    out += "  Items from " + column_label(results.items_from, 50) +
           ": each on the factor of its largest |loading|,\n"
           "  if at least " +
           minimum + "; reversed when that loading is negative\n";
    if (!results.turned_factors.empty())
      out += wrapped("  Loadings summing to a negative number, signs turned:", results.turned_factors, 4);
    if (!results.below_minimum.empty())
      out += wrapped("  Left out, largest |loading| below " + minimum + ":",
                     names_of(results.below_minimum, results.labels), 4);
    if (!results.single_item_factors.empty())
      out += wrapped("  Left out, alone on their factor:", results.single_item_factors, 4);
  }
  if (results.polychoric) {
    out += "  Ordinal alpha and omega: from the items' polychoric correlations";
    out += results.polychoric->smoothed ? ",\n  smoothed (not positive definite)\n" : "\n";
    if (!results.polychoric_file.empty()) out += "  Polychoric matrix written to " + column_label(results.polychoric_file, 50) + "\n";
  }
  // With --reverse-range 1,5 this reads "5 + 1 - x"; maximum is printed first, matching the
  // reversal rule.
  if (options.range.nominal)
    out += "  Reversed items: " + std::string(format_general(options.range.maximum, 6).view()) + " + " +
           std::string(format_general(options.range.minimum, 6).view()) +
           " - x (the scales' nominal range)\n";
  else
    out += "  Reversed items: max + min - x, with each item's observed minimum and maximum\n";
  if (results.intervals) {
    const reliability_intervals& intervals = *results.intervals;
    out += "  Bootstrap: " + std::to_string(intervals.replicates) + " replicates";
    // The count of left-out replicates is mentioned only when it is above zero.
    if (intervals.left_out > 0)
      out += ", " + std::to_string(intervals.left_out) + " left out (an item constant in the draw)";
    out += "; percentile intervals, SE the replicates' standard deviation\n";
  }
  for (std::size_t s = 0; s < results.scales.size(); ++s)
    out += "\n" + format_scale(results.scales[s], results, results.intervals ? &results.intervals->scales[s] : nullptr);

  const general_omega& omega = results.omega;
  out += "\nGeneral factor: " + std::to_string(results.omega_items.size()) + " items, " +
         std::to_string(omega.factors) + (omega.factors == 1 ? " group factor" : " group factors") +
         " (minres, oblimin, Schmid-Leiman)\n";
  if (!omega.computed) {
    out += "  Not computed: " + omega.reason + "\n";
  } else {
    // The one- and two-factor cases each add an explanation before the omegas, which are printed
    // for any computed factor count.
    if (omega.factors == 1)
      out += "  One factor: it is the general factor, and omega hierarchical is omega total\n";
    if (omega.factors == 2)
      out +=
          "  Two group factors load equally on the general factor (the square root of\n"
          "  their correlation): with fewer than three it is not identified\n";
    if (!omega.heywood.empty())
      out += wrapped("  Heywood case (a communality of 1 or more; do not trust the omegas):",
                     names_of(omega.heywood, results.labels), 4);
    out += "  Omega hierarchical: " + fixed(omega.omega_h, 4) + "\n";
    out += "  Omega total: " + fixed(omega.omega_total, 4) + "\n";
    out += "  Explained common variance of the general factor: " + fixed(omega.ecv, 4) + "\n";
    if (results.intervals) {
      out += interval_line("omega hierarchical", results.intervals->omega_h, results.intervals->level);
      out += interval_line("omega total", results.intervals->omega_total, results.intervals->level);
    }
  }
  if (!results.scores_file.empty()) {
    out += "\nScale scores written to " + column_label(results.scores_file, 60) + "\n";
    // score_column_labels gives one label per key in keys order, which is why labels[s] is
    // compared with keys[s].name.
    const std::vector<std::string> labels = score_column_labels(results.keys);
    std::vector<std::string> shortened;
    for (std::size_t s = 0; s < labels.size(); ++s) {
      // Only scales whose column label differs from their name are listed, as "Name as Label".
      if (labels[s] != results.keys[s].name) shortened.push_back(results.keys[s].name + " as " + labels[s]);
    }
    if (!shortened.empty()) {
      std::string list;
      // The entries are joined with ", " and split again by words_of, so wrapping may break a line
      // inside an entry, at any blank in a name.
      for (const std::string& entry : shortened) list += (list.empty() ? "" : ", ") + entry;
      out += wrapped("  Its column labels hold 10 bytes:", words_of(list), 4);
    }
  }
  return out;
}

}  // namespace tarvona
