/*
 * Builds scale keys from a factor pattern in three passes. Each factor first gets a sign from its
 * column sum. Each row is then matched to a variable of the data set and placed on its strongest
 * factor. Only factors that gathered two or more items are kept.
 */
#include "scales/pattern_scales.h"

#include <cmath>

#include "scales/scales_error.h"
#include "text/number_text.h"

namespace tarvona {

pattern_scales scales_from_pattern(const matrix& pattern, const std::string& pattern_file,
                                   const std::vector<std::string>& labels, double min_loading) {
  pattern_scales result;
  std::vector<scale_key> by_factor(static_cast<std::size_t>(pattern.ncols()));
  for (int f = 0; f < pattern.ncols(); ++f)
    by_factor[static_cast<std::size_t>(f)].name = pattern.getcollab(f);
  std::vector<double> sign(static_cast<std::size_t>(pattern.ncols()), 1.0);
  for (int f = 0; f < pattern.ncols(); ++f) {
    double sum = 0.0;
    // The plain sum, not the absolute one: loadings -0.7, -0.6 and 0.2 sum to -1.1, and the factor
    // is turned.
    for (int i = 0; i < pattern.nrows(); ++i) sum += pattern.at(i, f);
    if (sum < 0.0) {
      sign[static_cast<std::size_t>(f)] = -1.0;
      result.turned_factors.push_back(pattern.getcollab(f));
    }
  }
  std::vector<bool> seen(labels.size(), false);
  for (int i = 0; i < pattern.nrows(); ++i) {
    const std::string& row = pattern.getrowlab(i);
    int variable = -1;
    for (std::size_t j = 0; j < labels.size() && variable < 0; ++j)
      if (labels[j].substr(0, matrix::max_label_size) == row && !seen[j]) variable = static_cast<int>(j);
    if (variable < 0)
      throw scales_error(pattern_file + ": row " + row + " is not a variable of the data set");
    seen[static_cast<std::size_t>(variable)] = true;
    // With no factor columns a row is only matched to its variable.
    if (pattern.ncols() == 0) continue;
    const int factor = pattern.maxabs_col(i);
    // The loading in the turned factor's sign; a negative one marks the item reversed.
    const double loading = sign[static_cast<std::size_t>(factor)] * pattern.at(i, factor);
    // The negated test also sends a NaN loading to below_minimum.
    if (!(std::abs(loading) >= min_loading)) {
      result.below_minimum.push_back(variable);
      continue;
    }
    scale_key& scale = by_factor[static_cast<std::size_t>(factor)];
    scale.items.push_back(variable);
    scale.reversed.push_back(loading < 0.0);
  }
  // Factors that gathered no item are dropped without a note; single items are named with their
  // label.
  for (scale_key& scale : by_factor) {
    if (scale.items.size() >= 2) {
      result.scales.push_back(std::move(scale));
    } else if (scale.items.size() == 1) {
      result.single_item_factors.push_back(scale.name + " (" +
                                           labels[static_cast<std::size_t>(scale.items[0])] + ")");
    }
  }
  // Thrown only after every row has been matched, so a row with an unknown name is reported first.
  if (result.scales.empty())
    throw scales_error(pattern_file + ": no factor has two items with a loading of at least " +
                       std::string(format_general(min_loading, 6).view()));
  return result;
}

}  // namespace tarvona
