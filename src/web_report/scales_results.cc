/*
 * Reads tarvona-scales' JSON document into scales_results. read_scales_results checks the
 * top-level "scales" list and fills one scale_reliability per entry through the json_fields
 * helpers. Each helper gets a "where" prefix naming the file and the scale, so a report_error says
 * which part is damaged. The optional left_out list and omega summary are read last. A missing
 * file gives nothing rather than an error.
 */
#include "web_report/scales_results.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <tuple>

#include "web_report/json_fields.h"
#include "web_report/report_error.h"

namespace tarvona::web_report {

namespace {

// "reversed" lists either the reversed items by name or a flag per item.
std::vector<bool> reversed_flags(const json& scale, const std::vector<std::string>& items,
                                 const std::string& where) {
  // A non-empty list made only of booleans is read as one flag per item and must match the item
  // count. Any other list, including an empty one, goes through text_list as names, and each name
  // must be one of the items. For example, items A, B, C with ["B"] give false, true, false, while
  // [true, false] for three items throws.
  std::vector<bool> flags(items.size(), false);
  if (!scale.contains("reversed")) throw report_error{where + ": \"reversed\" is missing"};
  const json& reversed = scale["reversed"];
  if (!reversed.is_array()) throw report_error{where + ": \"reversed\" is not a list"};
  if (!reversed.empty() &&
      std::all_of(reversed.begin(), reversed.end(), [](const json& e) { return e.is_boolean(); })) {
    if (reversed.size() != items.size())
      throw report_error{where + ": \"reversed\" has " + std::to_string(reversed.size()) + " flags for " +
                         std::to_string(items.size()) + " items"};
    for (std::size_t k = 0; k < items.size(); ++k) flags[k] = reversed[k].get<bool>();
    return flags;
  }
  for (const std::string& name : text_list(scale, "reversed", where)) {
    const auto found = std::find(items.begin(), items.end(), name);
    if (found == items.end())
      throw report_error{where + ": the reversed item \"" + name + "\" is not one of its items"};
    // A name listed twice just sets the same flag again.
    flags[static_cast<std::size_t>(found - items.begin())] = true;
  }
  return flags;
}

}  // namespace

std::string scales_file_name(const std::string& base) { return base + ".scales.json"; }

std::optional<scales_results> read_scales_results(const std::string& path) {
  std::error_code error;
  // The error_code overload makes a filesystem failure count as "no file" instead of throwing.
  if (!std::filesystem::exists(path, error)) return std::nullopt;
  const json document = read_json_file(path);
  if (!document.is_object() || !document.contains("scales") || !document["scales"].is_array())
    throw report_error{path + ": \"scales\" is missing or not a list"};
  scales_results results;
  for (const json& scale : document["scales"]) {
    scale_reliability s;
    s.name = text_field(scale, "name", path);
    const std::string where = path + ", scale \"" + s.name + "\"";
    s.items = text_list(scale, "items", where);
    s.reversed = reversed_flags(scale, s.items, where);
    s.alpha = number_field(scale, "alpha", where);
    s.std_alpha = number_field(scale, "std_alpha", where);
    // interval_field returns a pair that is unpacked into the low and high bounds of alpha.
    std::tie(s.alpha_low, s.alpha_high) = interval_field(scale, "alpha_ci", where);
    s.lambda6 = number_field(scale, "lambda6", where);
    s.omega_total = number_field(scale, "omega_total", where);
    s.average_r = number_field(scale, "average_r", where);
    s.median_r = number_field(scale, "median_r", where);
    s.mean = number_field(scale, "mean", where);
    s.sd = number_field(scale, "sd", where);
    if (!scale.contains("item_stats") || !scale["item_stats"].is_array())
      throw report_error{where + ": \"item_stats\" is missing or not a list"};
    // Item statistics are read in file order, and their names are not matched against the scale's
    // items here.
    for (const json& item : scale["item_stats"]) {
      item_statistics stats;
      stats.item = text_field(item, "item", where);
      stats.mean = number_field(item, "mean", where);
      stats.sd = number_field(item, "sd", where);
      stats.r_drop = number_field(item, "r_drop", where);
      stats.r_cor = number_field(item, "r_cor", where);
      stats.alpha_if_dropped = number_field(item, "alpha_if_dropped", where);
      s.item_stats.push_back(stats);
    }
    results.scales.push_back(std::move(s));
  }
  // left_out and omega are optional: an absent or null value leaves the empty list or nullopt.
  if (document.contains("left_out") && !document["left_out"].is_null())
    results.left_out = text_list(document, "left_out", path);
  if (document.contains("omega") && !document["omega"].is_null()) {
    const json& omega = document["omega"];
    const std::string where = path + ", \"omega\"";
    results.omega = omega_summary{number_field(omega, "omega_h", where), number_field(omega, "omega_total", where),
                                  number_field(omega, "ecv", where), integer_field(omega, "factors", where)};
  }
  return results;
}

}  // namespace tarvona::web_report
