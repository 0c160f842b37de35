/*
 * run_scales reads the data file's labels, takes the scales from a keys file or from a factor
 * pattern, and then makes a single pass over the data through measure_scales. During the pass each
 * observation flows through a chain of visitors: the polychoric table visitor, then the bootstrap
 * value_keeper, then the scores visitor, with each link present only when its option is set.
 * measure_scales turns the pass's moments, and optionally polychoric correlations, into per-scale
 * reliabilities and a Schmid-Leiman omega of all scale items. After the pass, run_scales runs the
 * bootstrap on the kept values and writes the polychoric matrix and the scores file.
 */
#include "scales/scales_analysis.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "data_set/data_table.h"
#include "association/category_tables.h"
#include "matrix/matrix.h"
#include "polychoric/ordinal_data.h"
#include "run/data_set_name.h"
#include "scales/item_moments.h"
#include "scales/pattern_scales.h"
#include "scales/reliability_bootstrap.h"
#include "scales/scale_scores.h"
#include "scales/scales_error.h"

namespace tarvona {

namespace {

// Binary mode reads the bytes unchanged; a missing file reports errno's text.
std::string read_keys_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) throw scales_error("cannot open " + name + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw scales_error("cannot read " + name);
  return text.str();
}

// True when the file opens for reading.
bool readable(const std::string& name) { return static_cast<bool>(std::ifstream(name)); }

// The pattern a --from names, read with the program's matrix reader.
matrix read_pattern(const scales_options& options, const std::string& base, std::string& file) {
  // An efa source needs the .epa file; otherwise the .rev pattern is preferred to the .uev one.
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

// Adds a '/' only when the directory does not already end in one.
std::string output_path(const scales_options& options, const std::string& name) {
  if (options.output_dir.empty() || options.output_dir == ".") return name;
  return options.output_dir + (options.output_dir.back() == '/' ? "" : "/") + name;
}

// The sorted, duplicate-free union of every scale's items; scale_scores relies on this order to
// find an item's column.
void list_scale_items(scales_results& results) {
  results.omega_items.clear();
  for (const scale_key& scale : results.keys)
    results.omega_items.insert(results.omega_items.end(), scale.items.begin(), scale.items.end());
  std::sort(results.omega_items.begin(), results.omega_items.end());
  results.omega_items.erase(std::unique(results.omega_items.begin(), results.omega_items.end()),
                            results.omega_items.end());
}

namespace {

// Fills the joint category tables from the pass and hands each observation
// on to the next visitor.
struct table_visitor : observation_visitor {
  category_table_stream tables;
  observation_visitor* next;
  table_visitor(int items, observation_visitor* then) : tables(items), next(then) {}
  // Tables are filled before handing on, so every observation is counted whatever the later
  // visitors do.
  void visit(std::string_view label, const double* values) override {
    tables.add(values);
    if (next) next->visit(label, values);
  }
};

// The items' statistics from the polychoric matrix, as psych's alpha and
// omega of that matrix give them (ordinal alpha and omega); the means and
// standard deviations stay those of the answers.
scale_statistics ordinal_reliability(const scale_key& scale, const item_moments& moments,
                                     const item_moments& ordinal, const std::vector<std::string>& labels,
                                     const reverse_range& range) {
  // Computed twice: from the answers for means, standard deviations and reversal ranges, and from
  // the polychoric matrix for everything else.
  const scale_statistics answers = scale_reliability(scale, moments, labels, range);
  scale_statistics result = scale_reliability(scale, ordinal, labels, range);
  result.mean = answers.mean;
  result.sd = answers.sd;
  for (std::size_t i = 0; i < result.items.size(); ++i) {
    result.items[i].low = answers.items[i].low;
    result.items[i].high = answers.items[i].high;
    result.items[i].mean = answers.items[i].mean;
    result.items[i].sd = answers.items[i].sd;
  }
  return result;
}

}  // namespace

void measure_scales(scales_results& results, const data_pass& pass, const scales_options& options,
                    observation_visitor* visitor, item_moments* moments_out) {
  // Rebuilt here so that a caller passing only keys still gets the variable list.
  list_scale_items(results);
  data_request request;
  request.variables = results.omega_items;
  request.visitor = visitor;
  request.threads = options.threads;
  request.missing = options.missing;
  // Any visitor receives whole observations, so missing answers are refused while one is present.
  if (visitor)
    request.missing_refused = "scale scores of observations with missing answers are not available yet";
  std::optional<table_visitor> tables;
  if (options.polychoric) {
    // The table visitor takes the visitor's place in the request and forwards to it, so the tables
    // come first in the chain.
    tables.emplace(static_cast<int>(results.omega_items.size()), visitor);
    request.visitor = &*tables;
    if (options.missing != missing_method::listwise)
      request.missing_refused =
          "--cor poly does not take missing answers yet (--missing listwise leaves "
          "such observations out)";
  }
  const data_table table = pass(request);
  results.missing = table.missing;
  // With listwise deletion the count becomes the observations actually used.
  if (table.missing.any && table.missing.method == missing_method::listwise)
    results.observations = table.observations;
  const item_moments moments = moments_of_items(table);
  // Without polychoric tables this copy stays the Pearson moments, so omega then uses ordinary
  // correlations.
  item_moments ordinal = moments;
  if (tables) {
    std::vector<std::string> items;
    for (const int j : results.omega_items) items.push_back(results.labels[static_cast<std::size_t>(j)]);
    results.polychoric = polychoric_correlations(tables->tables.finish(), items, options.threads);
    const Eigen::Index p = static_cast<Eigen::Index>(items.size());
    for (Eigen::Index j = 0; j < p; ++j)
      for (Eigen::Index k = 0; k < p; ++k)
        ordinal.correlations(j, k) = results.polychoric->matrix[static_cast<std::size_t>(j * p + k)];
    // Setting the covariances to the correlations gives every item a variance of 1, so
    // scale_reliability works on the polychoric matrix directly.
    ordinal.covariance = ordinal.correlations;
  }
  for (const scale_key& scale : results.keys) {
    results.scales.push_back(tables ? ordinal_reliability(scale, moments, ordinal, results.labels, options.range)
                                    : scale_reliability(scale, moments, results.labels, options.range));
  }

  // The general factor of every item of the scales, as the data key them.
  const int factors =
      options.omega_factors > 0 ? options.omega_factors : static_cast<int>(results.keys.size());
  results.omega = schmid_leiman_omega(ordinal.correlations, results.omega_items, factors);
  // Kept for the scores file, whose reversal shifts need the observed minima and maxima.
  if (moments_out) *moments_out = moments;
}

namespace {

// Hands each observation of the pass to the scale scores.
struct scores_visitor : observation_visitor {
  scale_scores& scores;
  explicit scores_visitor(scale_scores& into) : scores(into) {}
  void visit(std::string_view label, const double* values) override { scores.add(label, values); }
};

// Keeps the items' values of every observation for a bootstrap, row after
// row, and hands the observation on.
struct value_keeper : observation_visitor {
  // Row after row, one row of `items` values per observation.
  std::vector<double> values;
  std::size_t items = 0;
  observation_visitor* next = nullptr;
  void visit(std::string_view label, const double* row) override {
    values.insert(values.end(), row, row + items);
    if (next) next->visit(label, row);
  }
};

}  // namespace

scales_results run_scales(const scales_options& options) {
  // Options are checked before the data file is opened.
  check_reliability_bootstrap(options);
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

  // Needed before the pass, since scale_scores is built on omega_items.
  list_scale_items(results);
  std::optional<scale_scores> scores;
  std::optional<scores_visitor> visitor;
  if (options.scores) {
    scores.emplace(results.keys, results.omega_items);
    visitor.emplace(*scores);
  }
  value_keeper keeper;
  keeper.items = results.omega_items.size();
  keeper.next = visitor ? &*visitor : nullptr;
  // The keeper joins the chain only for a bootstrap; otherwise the pass feeds the scores visitor
  // directly, or nothing at all.
  observation_visitor* seen = keeper.next;
  if (options.bootstrap) seen = &keeper;
  item_moments moments;
  measure_scales(
      results, [&](const data_request& request) { return data.read(request); }, options, seen, &moments);
  // Runs on the values kept during the pass, so the data are not read again.
  if (options.bootstrap) results.intervals = bootstrap_reliability(keeper.values, results, options);
  if (results.polychoric) {
    std::vector<std::string> items;
    for (const int j : results.omega_items) items.push_back(results.labels[static_cast<std::size_t>(j)]);
    results.polychoric_file = output_path(options, results.base + ".pcr");
    write_correlation_file(results.polychoric->matrix, items, results.polychoric_file);
  }
  if (scores) {
    results.scores_file = output_path(options, results.base + ".ssc");
    // Uses the pass's moments, so reversal follows the observed ranges unless a nominal range is
    // set.
    scores->write(moments, options.range, results.scores_file);
  }
  return results;
}

}  // namespace tarvona
