/*
 * Builds the JSON document of a check from its results and options, part by part: data,
 * correlation kind, polychoric estimates when present, missing answers, adequacy, factor counts,
 * plot file and the suggestion sentence. ordered_json keeps keys in the order they are inserted.
 * Numbers that may be infinite or not a number go through number_or_null, and parts that need at
 * least two analysed variables are null instead of empty, so a reader can tell "not computed" from
 * "none found".
 */
#include "check/check_json.h"

#include <cmath>

#include "check/check_report.h"
#include "polychoric/missing_answers.h"
#include "polychoric/ordinal_data.h"

namespace tarvona {

namespace {

using json = nlohmann::ordered_json;

// JSON has no infinity or not-a-number, so such values become null.
json number_or_null(double value) { return std::isfinite(value) ? json(value) : json(nullptr); }

json numbers(const Eigen::VectorXd& values) {
  json list = json::array();
  for (Eigen::Index k = 0; k < values.size(); ++k) list.push_back(number_or_null(values(k)));
  return list;
}

// The indices must belong to the same numbering as `names`: data.labels for indices into the file,
// results.names for the analysed variables.
json names_of(const std::vector<std::string>& names, const std::vector<int>& indices) {
  json list = json::array();
  for (int index : indices) list.push_back(names[static_cast<std::size_t>(index)]);
  return list;
}

// Constant and analysed variables are named from the file's labels, while pairs and isolated
// variables below use the analysed numbering and results.names.
json data_part(const check_results& results) {
  const data_table& data = results.data;
  json odd = json::array();
  for (const odd_value& value : data.first_odd_values) {
    odd.push_back({{"line", value.line},
                   {"observation", value.observation},
                   {"variable", value.variable},
                   {"text", value.text},
                   {"read_as", number_or_null(value.read_as)}});
  }
  json part = {{"file", data.file_name},
               {"observations", data.observations},
               {"variables", data.variables},
               {"labels", data.labels},
               {"standard_deviations", data.standard_deviations},
               {"odd_value_count", data.odd_value_count},
               {"odd_values", odd},
               {"text_after_data", data.text_after_data},
               {"constant", names_of(data.labels, results.constant)},
               {"analysed", names_of(data.labels, results.analysed)}};
  json pairs = json::array();
  for (const auto& [j, k] : results.near_duplicates) {
    pairs.push_back({{"first", results.names[static_cast<std::size_t>(j)]},
                     {"second", results.names[static_cast<std::size_t>(k)]},
                     {"r", results.r(j, k)}});
  }
  json isolated = json::array();
  for (int j : results.isolated) {
    // strongest_partner needs at least two rows; results.isolated is only filled when the data are
    // analysable, so the loop never runs otherwise.
    const int partner = strongest_partner(results.r, j);
    isolated.push_back({{"variable", results.names[static_cast<std::size_t>(j)]},
                        {"largest_abs_r", std::abs(results.r(j, partner))},
                        {"with", results.names[static_cast<std::size_t>(partner)]}});
  }
  part["near_duplicate_threshold"] = near_duplicate_correlation;
  // null when nothing was analysed, an empty array when it was but no pair reached the threshold.
  part["near_duplicates"] = results.analysable() ? pairs : json(nullptr);
  part["isolated_threshold"] = isolated_correlation;
  part["isolated"] = results.analysable() ? isolated : json(nullptr);
  return part;
}

json adequacy_part(const check_results& results) {
  const adequacy_result& adequacy = results.adequacy;
  json collinear = json::array();
  for (const collinear_variable& variable : adequacy.collinear) {
    collinear.push_back({{"variable", results.names[static_cast<std::size_t>(variable.variable)]},
                         {"combination_of", names_of(results.names, variable.depends_on)}});
  }
  // A singular R reports a determinant of 0 and a null log-determinant, whatever the stored fields
  // hold.
  json part = {{"singular", adequacy.singular()},
               {"collinear", collinear},
               {"determinant", adequacy.singular() ? 0.0 : adequacy.determinant},
               {"log_determinant", adequacy.singular() ? json(nullptr) : number_or_null(adequacy.log_determinant)}};
  part["bartlett"] = adequacy.bartlett_defined ? json{{"chi_square", adequacy.chi_square},
                                                      {"df", adequacy.degrees_of_freedom},
                                                      {"p_value", adequacy.p_value}}
                                               : json(nullptr);
  // The MSA values count as measured only when there is one per row of r; otherwise KMO and its
  // band are null and the variables list stays empty.
  const bool measured = adequacy.msa.size() == results.r.rows();
  part["kmo"] = measured ? json(adequacy.kmo) : json(nullptr);
  part["kmo_band"] = measured ? json(kaiser_band(adequacy.kmo)) : json(nullptr);
  json variables = json::array();
  for (Eigen::Index j = 0; measured && j < results.r.rows(); ++j) {
    variables.push_back({{"variable", results.names[static_cast<std::size_t>(j)]},
                         {"msa", adequacy.msa(j)},
                         {"band", kaiser_band(adequacy.msa(j))},
                         {"smc", adequacy.smc(j)}});
  }
  part["variables"] = variables;
  return part;
}

json count_part(const check_results& results, const check_options& options) {
  // parallel_factors of -1 means the common-factor analysis was not computed, so its observed and
  // simulated eigenvalues and its count are null.
  const bool factors = results.parallel_factors >= 0;
  json parallel = {{"iterations", options.iterations},
                   {"quantile", options.quantile},
                   {"seed", options.seed},
                   {"observed_components", numbers(results.eigenvalues)},
                   {"simulated_components", numbers(results.parallel.components)},
                   {"components", results.parallel_components},
                   {"observed_factors", factors ? numbers(results.reduced_eigenvalues) : json(nullptr)},
                   {"simulated_factors", factors ? numbers(results.parallel.factors) : json(nullptr)},
                   {"factors", factors ? json(results.parallel_factors) : json(nullptr)}};
  json squared = json::array();
  json fourth = json::array();
  for (const map_step& step : results.map.steps) {
    // Steps of the minimum average partial test that are not defined become null, keeping one
    // entry per step.
    squared.push_back(step.defined ? number_or_null(step.squared) : json(nullptr));
    fourth.push_back(step.defined ? number_or_null(step.fourth) : json(nullptr));
  }
  json map = {{"squared", squared},
              {"fourth", fourth},
              {"squared_minimum", results.map.squared_minimum},
              {"fourth_minimum", results.map.fourth_minimum}};
  return {{"default_rule", results.default_count}, {"parallel", parallel}, {"map", map}};
}

}  // namespace

json check_json(const check_results& results, const check_options& options) {
  json document = {{"data", data_part(results)}};
  document["correlation"] = "pearson";
  if (results.polychoric) add_polychoric_json(document, *results.polychoric, results.names);
  document["missing"] = missing_json(results.data.missing, results.data.labels, results.pairwise_smoothed);
  document["adequacy"] = results.analysable() ? adequacy_part(results) : json(nullptr);
  document["number_of_factors"] = results.analysable() ? count_part(results, options) : json(nullptr);
  document["plot_file"] = options.plot_file.empty() ? json(nullptr) : json(options.plot_file);
  document["suggested"] = suggestion_sentence(results);
  return document;
}

std::string format_check_json(const check_results& results, const check_options& options) {
  // Two-space indentation with non-ASCII text left as it is; invalid UTF-8 in labels or odd value
  // texts is replaced rather than making dump throw, and a newline ends the document.
  return check_json(results, options).dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace tarvona
