/*
 * Builds the JSON document of a finished run from scales_results and the options it ran with. It
 * uses ordered_json, so keys keep the order in which they are set here. Unset optional statistics
 * become null through optional_number, and variable indices become labels from results.labels. The
 * bootstrap's intervals are attached to the scale entries by position after the scales array is
 * filled. The missing-answer and polychoric sections come from helpers in the polychoric code.
 */
#include "scales/scales_json.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "polychoric/missing_answers.h"
#include "polychoric/ordinal_data.h"

namespace tarvona {

namespace {

using nlohmann::ordered_json;

ordered_json optional_number(const std::optional<double>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

// Each index must be a valid position in `labels`; the order of `variables` is kept.
ordered_json names_of(const std::vector<int>& variables, const std::vector<std::string>& labels) {
  ordered_json names = ordered_json::array();
  for (int variable : variables) names.push_back(labels[static_cast<std::size_t>(variable)]);
  return names;
}

// A value outside the three enumerators falls through the switch and is written as "keys".
const char* source_name(item_source source) {
  switch (source) {
    case item_source::keys:
      return "keys";
    case item_source::efa:
      return "efa";
    case item_source::run:
      return "run";
  }
  return "keys";
}

// The two bounds are nulled independently, so one may be a number while the other is null.
ordered_json bounds(const value_interval& interval) {
  return {{"lower", optional_number(interval.lower)}, {"upper", optional_number(interval.upper)}};
}

}  // namespace

std::string scales_json(const scales_results& results, const scales_options& options) {
  ordered_json document;
  document["data_set"] = results.base;
  document["data_file"] = results.data_file;
  document["observations"] = results.observations;
  document["correlation"] = "pearson";
  {
    // The item labels follow omega_items, the order results.missing was counted in.
    std::vector<std::string> items;
    for (const int j : results.omega_items) items.push_back(results.labels[static_cast<std::size_t>(j)]);
    document["missing"] = missing_json(results.missing, items, false);
  }
  // Present only with --cor poly; the labels are rebuilt in omega_items order, the order of the
  // matrix.
  if (results.polychoric) {
    std::vector<std::string> items;
    for (const int j : results.omega_items) items.push_back(results.labels[static_cast<std::size_t>(j)]);
    add_polychoric_json(document, *results.polychoric, items);
  }
  ordered_json settings;
  settings["items_from"] = source_name(options.source);
  settings["items_file"] = results.items_from;
  // A keys file has no loadings, so the minimum loading is null unless the items came from a
  // pattern.
  settings["min_loading"] =
      options.source == item_source::keys ? ordered_json(nullptr) : ordered_json(options.min_loading);
  // Either the two given bounds as [min, max] or the string "observed" for each item's own range.
  settings["reverse_range"] = options.range.nominal
                                  ? ordered_json::array({options.range.minimum, options.range.maximum})
                                  : ordered_json("observed");
  settings["omega_factors"] = results.omega.factors;
  // Null when no scores were written, so readers need not test for an empty path.
  settings["scores_file"] =
      results.scores_file.empty() ? ordered_json(nullptr) : ordered_json(results.scores_file);
  document["settings"] = settings;
  document["left_out"] = names_of(results.below_minimum, results.labels);
  document["single_item_factors"] = results.single_item_factors;
  document["turned_factors"] = results.turned_factors;

  ordered_json scales = ordered_json::array();
  for (const scale_statistics& scale : results.scales) {
    ordered_json entry;
    entry["name"] = scale.name;
    // `reversed` keeps the reversed items in the same order they have in `items`.
    ordered_json items = ordered_json::array(), reversed = ordered_json::array();
    for (const item_statistics& item : scale.items) {
      items.push_back(results.labels[static_cast<std::size_t>(item.variable)]);
      if (item.reversed) reversed.push_back(results.labels[static_cast<std::size_t>(item.variable)]);
    }
    entry["items"] = items;
    entry["reversed"] = reversed;
    entry["alpha"] = scale.alpha;
    entry["std_alpha"] = scale.std_alpha;
    // Feldt's interval as a two-element array [low, high].
    entry["alpha_ci"] = ordered_json::array({scale.alpha_low, scale.alpha_high});
    entry["lambda6"] = optional_number(scale.lambda6);
    entry["omega_total"] = optional_number(scale.omega_total);
    entry["average_r"] = scale.average_r;
    entry["median_r"] = scale.median_r;
    entry["signal_noise"] = optional_number(scale.signal_noise);
    entry["mean"] = scale.mean;
    entry["sd"] = scale.sd;
    ordered_json stats = ordered_json::array();
    for (const item_statistics& item : scale.items) {
      ordered_json row;
      row["item"] = results.labels[static_cast<std::size_t>(item.variable)];
      row["reversed"] = item.reversed;
      row["mean"] = item.mean;
      row["sd"] = item.sd;
      row["r_drop"] = item.r_drop;
      row["r_cor"] = optional_number(item.r_cor);
      row["alpha_if_dropped"] = optional_number(item.alpha_if_dropped);
      row["raises_alpha"] = item.raises_alpha;
      row["keyed_against_rest"] = item.against_key;
      stats.push_back(row);
    }
    entry["item_stats"] = stats;
    entry["notes"] = scale.notes;
    scales.push_back(entry);
  }
  // Bootstrap fields are added only when a bootstrap ran; without one the keys are absent rather
  // than null.
  if (results.intervals) {
    const reliability_intervals& intervals = *results.intervals;
    document["bootstrap"] = {{"level", intervals.level},
                             {"method", "percentile bootstrap"},
                             {"replicates", intervals.replicates},
                             {"left_out", intervals.left_out},
                             {"seed", options.seed}};
    // intervals.scales[s] goes with the s-th entry built above, so both must follow results.scales
    // in order.
    for (std::size_t s = 0; s < intervals.scales.size(); ++s) {
      const scale_intervals& scale = intervals.scales[s];
      scales[s]["intervals"] = {{"alpha", bounds(scale.alpha)}, {"omega_total", bounds(scale.omega_total)}};
      scales[s]["standard_errors"] = {{"alpha", optional_number(scale.alpha.standard_error)},
                                      {"omega_total", optional_number(scale.omega_total.standard_error)}};
    }
  }
  document["scales"] = scales;

  const general_omega& omega = results.omega;
  ordered_json general;
  general["factors"] = omega.factors;
  general["items"] = names_of(results.omega_items, results.labels);
  // Without a computed general factor these three are null and "note" holds omega.reason instead.
  general["omega_h"] = omega.computed ? ordered_json(omega.omega_h) : ordered_json(nullptr);
  general["omega_total"] = omega.computed ? ordered_json(omega.omega_total) : ordered_json(nullptr);
  general["ecv"] = omega.computed ? ordered_json(omega.ecv) : ordered_json(nullptr);
  ordered_json loadings = ordered_json::array();
  // general_loadings is an Eigen vector, copied element by element into a JSON array; it stays
  // empty when nothing was computed.
  if (omega.computed)
    for (Eigen::Index i = 0; i < omega.general_loadings.size(); ++i)
      loadings.push_back(omega.general_loadings(i));
  general["general_loadings"] = loadings;
  general["heywood"] = names_of(omega.heywood, results.labels);
  general["note"] = omega.computed ? ordered_json(nullptr) : ordered_json(omega.reason);
  if (results.intervals) {
    general["intervals"] = {{"omega_h", bounds(results.intervals->omega_h)},
                            {"omega_total", bounds(results.intervals->omega_total)}};
    general["standard_errors"] = {{"omega_h", optional_number(results.intervals->omega_h.standard_error)},
                                  {"omega_total", optional_number(results.intervals->omega_total.standard_error)}};
  }
  // dump() indents by two blanks; ensure_ascii is false, so valid UTF-8 in labels is written as it
  // is.
  document["omega"] = general;
  // Labels are bytes from the data file; bytes that are not UTF-8 become U+FFFD.
  return document.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace tarvona
