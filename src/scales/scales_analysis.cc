#include "scales/scales_analysis.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "data_set/data_table.h"
#include "matrix/matrix.h"
#include "run/data_set_name.h"
#include "scales/item_moments.h"
#include "scales/pattern_scales.h"
#include "scales/scale_scores.h"
#include "scales/scales_error.h"

namespace tarvona {

namespace {

std::string read_keys_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) throw scales_error("cannot open " + name + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw scales_error("cannot read " + name);
  return text.str();
}

bool readable(const std::string& name) { return static_cast<bool>(std::ifstream(name)); }

// The pattern a --from names, read with the program's matrix reader.
matrix read_pattern(const scales_options& options, const std::string& base, std::string& file) {
  if (options.source == item_source::efa) {
    file = base + ".epa";
    if (!readable(file))
      throw scales_error("cannot open " + file + " (run tarvona-efa " + base +
                         " first): " + std::strerror(errno));
  } else {
    file = base + ".rev";
    if (!readable(file)) file = base + ".uev";
    if (!readable(file))
      throw scales_error("neither " + base + ".rev nor " + base + ".uev is here (run tarvona " + base +
                         " first; with -R for the rotated pattern)");
  }
  matrix pattern(0, 0);
  if (!matrix::try_from_file(file, pattern)) throw scales_error(file + ": not a readable matrix file");
  return pattern;
}

}  // namespace

std::string output_path(const scales_options& options, const std::string& name) {
  if (options.output_dir.empty() || options.output_dir == ".") return name;
  return options.output_dir + (options.output_dir.back() == '/' ? "" : "/") + name;
}

void list_scale_items(scales_results& results) {
  results.omega_items.clear();
  for (const scale_key& scale : results.keys)
    results.omega_items.insert(results.omega_items.end(), scale.items.begin(), scale.items.end());
  std::sort(results.omega_items.begin(), results.omega_items.end());
  results.omega_items.erase(std::unique(results.omega_items.begin(), results.omega_items.end()),
                            results.omega_items.end());
}

void measure_scales(scales_results& results, const data_pass& pass, const scales_options& options,
                    observation_visitor* visitor, item_moments* moments_out) {
  list_scale_items(results);
  data_request request;
  request.variables = results.omega_items;
  request.visitor = visitor;
  const item_moments moments = moments_of_items(pass(request));
  for (const scale_key& scale : results.keys)
    results.scales.push_back(scale_reliability(scale, moments, results.labels, options.range));

  // The general factor of every item of the scales, as the data key them.
  const int factors =
      options.omega_factors > 0 ? options.omega_factors : static_cast<int>(results.keys.size());
  results.omega = schmid_leiman_omega(moments.correlations, results.omega_items, factors);
  if (moments_out) *moments_out = moments;
}

namespace {

// Hands each observation of the pass to the scale scores.
struct scores_visitor : observation_visitor {
  scale_scores& scores;
  explicit scores_visitor(scale_scores& into) : scores(into) {}
  void visit(std::string_view label, const double* values) override { scores.add(label, values); }
};

}  // namespace

scales_results run_scales(const scales_options& options) {
  scales_results results;
  results.base = data_set_base_name(options.data_set);
  results.data_file = results.base + ".dat";
  data_file data(results.data_file);
  results.observations = data.observations();
  results.labels = data.labels();

  if (options.source == item_source::keys) {
    results.items_from = options.keys_file;
    std::string error;
    if (!parse_scale_keys(read_keys_file(options.keys_file), options.keys_file, results.labels, results.keys,
                          &error))
      throw scales_error(error);
  } else {
    const matrix pattern = read_pattern(options, results.base, results.items_from);
    pattern_scales found =
        scales_from_pattern(pattern, results.items_from, results.labels, options.min_loading);
    results.keys = std::move(found.scales);
    results.below_minimum = std::move(found.below_minimum);
    results.single_item_factors = std::move(found.single_item_factors);
    results.turned_factors = std::move(found.turned_factors);
  }

  list_scale_items(results);
  std::optional<scale_scores> scores;
  std::optional<scores_visitor> visitor;
  if (options.scores) {
    scores.emplace(results.keys, results.omega_items);
    visitor.emplace(*scores);
  }
  item_moments moments;
  measure_scales(
      results, [&](const data_request& request) { return data.read(request); }, options,
      visitor ? &*visitor : nullptr, &moments);
  if (scores) {
    results.scores_file = output_path(options, results.base + ".ssc");
    scores->write(moments, options.range, results.scores_file);
  }
  return results;
}

}  // namespace tarvona
