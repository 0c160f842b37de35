// The reliability of the scales tarvona-scales leaves in BASE.scales.json:
// for each scale its items (reversed ones marked), alpha raw and
// standardised with its interval, lambda 6, omega total, the inter-item
// correlations, the scale score's mean and sd, and each item's statistics;
// and omega hierarchical of the whole item set.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvona::web_report {

struct item_statistics {
  std::string item;
  double mean = 0, sd = 0, r_drop = 0, r_cor = 0, alpha_if_dropped = 0;  ///< NaN: not defined
};

struct scale_reliability {
  std::string name;
  std::vector<std::string> items;
  std::vector<bool> reversed;  ///< one per item
  double alpha = 0, std_alpha = 0, alpha_low = 0, alpha_high = 0, lambda6 = 0, omega_total = 0;
  double average_r = 0, median_r = 0, mean = 0, sd = 0;
  std::vector<item_statistics> item_stats;
};

struct omega_summary {
  double omega_h = 0, omega_total = 0, ecv = 0;
  int factors = 0;
};

struct scales_results {
  std::vector<scale_reliability> scales;
  std::vector<std::string> left_out;  ///< items in no scale, when the file names them
  std::optional<omega_summary> omega;  ///< nothing when the file has none
};

/// BASE.scales.json.
std::string scales_file_name(const std::string& base);

/// The results in `path`, or nothing when there is no such file; throws
/// report_error when it is there but damaged.
std::optional<scales_results> read_scales_results(const std::string& path);

}  // namespace tarvona::web_report
