// The classes of a Q-type run's classification (its membership file): each
// classified observation's factor, signed, or 0 when unclassified. A figure
// colours its points by class when every point it draws has a row in the
// membership file; the legend lists the classes present.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "figure/colour.h"
#include "figure/legend.h"
#include "matrix/matrix.h"

namespace tarvona::plot {

class class_lookup {
 public:
  /// The classes of the membership matrix's column "RClass" when `rotated`
  /// and it has one, else of "URClass". Empty when neither column is there.
  class_lookup(const matrix& membership, bool rotated);

  bool empty() const { return class_of_.empty(); }
  /// The label of the column the classes come from.
  const std::string& column() const { return column_; }
  /// The class of the observation `label`; nothing when it has no row.
  std::optional<int> find(const std::string& label) const;
  /// True when every label has a row.
  bool covers(const std::vector<std::string>& labels) const;

  /// The colour of a class: one per class, grey for the unclassified.
  figure::rgb colour(int value) const;
  /// A legend entry for each class that `present` holds, in class order.
  std::vector<figure::legend_entry> legend_entries(const std::vector<int>& present) const;

 private:
  std::unordered_map<std::string, int> class_of_;
  std::vector<int> order_;  ///< distinct classes: 1, -1, 2, -2, ..., 0 last
  std::string column_;
};

/// "Factor 2 +", "Factor 2 −" or "Unclassified".
std::string class_name(int value);

}  // namespace tarvona::plot
