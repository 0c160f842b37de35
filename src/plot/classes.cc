/*
 * Maps observations to the class that a Q-type classification gave them, and turns classes into
 * colours and legend entries. The constructor picks the class column and rounds each row's value
 * to an int. It keys that value by the row's plain label and sorts the distinct classes into
 * display order. find and covers look labels up by the same plain form. colour and legend_entries
 * both follow the one order, so a class keeps one colour in every figure drawn from the same
 * lookup.
 */
#include "plot/classes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "plot/run_files.h"

namespace tarvona::plot {

class_lookup::class_lookup(const matrix& membership, bool rotated) {
  int column = -1;
  for (int j = 0; j < membership.ncols(); ++j) {
    // Among duplicates the first URClass column is kept, while any RClass replaces it when
    // `rotated`, so RClass wins when both exist.
    if (membership.getcollab(j) == "URClass" && column < 0) column = j;
    if (membership.getcollab(j) == "RClass" && rotated) column = j;
  }
  // With neither column the map stays empty, so covers returns false and figures stay uncoloured.
  if (column < 0) return;
  column_ = membership.getcollab(column);
  for (int i = 0; i < membership.nrows(); ++i) {
    const int value = static_cast<int>(std::lround(membership.at(i, column)));
    // A repeated label keeps the class of its last row.
    class_of_[plain_label(membership.getrowlab(i))] = value;
    if (std::find(order_.begin(), order_.end(), value) == order_.end()) order_.push_back(value);
  }
  std::sort(order_.begin(), order_.end(), [](int a, int b) {
    // 0 goes last, then classes by factor number, positive before negative: {0, -2, 1, 2, -1}
    // sorts to 1, -1, 2, -2, 0.
    if ((a == 0) != (b == 0)) return b == 0;
    if (std::abs(a) != std::abs(b)) return std::abs(a) < std::abs(b);
    return a > b;
  });
}

std::optional<int> class_lookup::find(const std::string& label) const {
  const auto found = class_of_.find(plain_label(label));
  if (found == class_of_.end()) return std::nullopt;
  return found->second;
}

bool class_lookup::covers(const std::vector<std::string>& labels) const {
  if (empty()) return false;
  return std::all_of(labels.begin(), labels.end(),
                     [&](const std::string& label) { return find(label).has_value(); });
}

figure::rgb class_lookup::colour(int value) const {
  if (value == 0) return figure::colours::reference;
  std::size_t index = 0;
  for (int other : order_) {
    if (other == value) break;
    // The index counts the nonzero classes before `value`: in the order 1, -1, 2 the class 2 gets
    // index 2, and an eighth class (index 7) moves on to 8.
    if (other != 0) ++index;
  }
  // The palette's own grey (its eighth colour) is kept for the unclassified.
  if (index >= 7) ++index;
  return figure::category_colour(index);
}

std::vector<figure::legend_entry> class_lookup::legend_entries(const std::vector<int>& present) const {
  std::vector<figure::legend_entry> entries;
  for (int value : order_) {
    if (std::find(present.begin(), present.end(), value) != present.end()) {
      entries.push_back({class_name(value), colour(value), figure::legend_symbol::marker});
    }
  }
  return entries;
}

std::string class_name(int value) {
  if (value == 0) return "Unclassified";
  return "Factor " + std::to_string(std::abs(value)) + (value > 0 ? " +" : " \u2212");
}

}  // namespace tarvona::plot
