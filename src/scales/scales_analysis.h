// Everything tarvona-scales computes: the scales from a keys file or a
// factor pattern, one pass over the data for the items' moments (and the
// scale scores, when asked), each scale's reliability and the general
// factor's omegas.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data_set/data_table.h"
#include "polychoric/polychoric_matrix.h"
#include "scales/general_omega.h"
#include "scales/item_moments.h"
#include "scales/reliability_intervals.h"
#include "scales/scale_keys.h"
#include "scales/scale_statistics.h"

namespace tarvona {

enum class item_source { keys, efa, run };

/// The choices of a run, from the command line.
struct scales_options {
  std::string data_set;  ///< as given; the data file is its base name + ".dat"
  item_source source = item_source::keys;
  std::string keys_file;
  double min_loading = 0.30;
  reverse_range range;
  int omega_factors = 0;  ///< 0: as many as there are scales
  bool scores = false;
  /// Ordinal alpha and omega: from the items' polychoric correlations.
  bool polychoric = false;
  /// Threads of the data pass, the polychoric pairs and the bootstrap's
  /// replicates; the results are the same bits for any count.
  int threads = 1;
  missing_method missing = missing_method::pairwise;  ///< how the data's NA cells are treated
  /// Bootstrap replicates of the reliabilities; unset: none.
  std::optional<int> bootstrap;
  double level = 0.95;     ///< of the intervals
  std::uint64_t seed = 1;  ///< of the bootstrap's draws
  std::string json_file;  ///< empty: none besides BASE.scales.json; "-": standard output
  std::string output_dir = ".";
};

struct scales_results {
  std::string base;       ///< the data set's base name
  std::string data_file;  ///< BASE.dat
  long long observations = 0;
  std::vector<std::string> labels;  ///< every variable of the data set
  std::string items_from;           ///< the keys file or the pattern file
  std::vector<scale_key> keys;
  std::vector<int> below_minimum;                ///< --from: items left out
  std::vector<std::string> single_item_factors;  ///< --from: factors with one item
  std::vector<std::string> turned_factors;       ///< --from: factors whose signs were turned
  std::vector<scale_statistics> scales;
  std::vector<int> omega_items;  ///< the variables of every scale, in data order
  general_omega omega;
  /// With --cor poly: of omega_items, in their order.
  std::optional<polychoric_result> polychoric;
  std::string polychoric_file;  ///< BASE.pcr, written with --cor poly
  missing_values missing;       ///< of the items of the scales (omega_items)
  std::string scores_file;      ///< written, or empty
  std::optional<reliability_intervals> intervals;  ///< with a bootstrap
};

/// Runs the analysis and writes the scores file when asked; throws
/// scales_error (data_error for the data set) on anything it cannot read or
/// write.
scales_results run_scales(const scales_options& options);

/// One pass over a data set (a data file or values in memory) for the
/// variables a request names.
using data_pass = std::function<data_table(const data_request&)>;

/// Sets results.omega_items: every item of results.keys, in data order.
void list_scale_items(scales_results& results);

/// Everything that follows once results.labels and results.keys are known:
/// one pass over the items (seen by `visitor` too, when given), each
/// scale's reliability and the general factor's omegas; the items' moments
/// into `moments` when given.
void measure_scales(scales_results& results, const data_pass& pass, const scales_options& options,
                    observation_visitor* visitor = nullptr, item_moments* moments = nullptr);

/// `name` inside the output directory.
std::string output_path(const scales_options& options, const std::string& name);

}  // namespace tarvona
