// The scale scores of every observation: the mean of its items after
// reversing, as a matrix file (observations x scales) laid out as the
// program's matrix writer lays one out. The scores are gathered in the one
// pass over the data that also reads the items' moments: an item reversed
// in its observed range needs that range, known only at the end, so each
// observation's label and signed item sums wait in an unnamed temporary
// file, and the range's share is added when the file is written. Memory
// holds one observation, whatever the number of observations.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scales/item_moments.h"
#include "scales/scale_keys.h"
#include "scales/scale_statistics.h"
#include "text/file_handle.h"

namespace tarvona {

/// The scores file's column label of each scale: its name when that fits a
/// label (10 bytes), else its first 10 bytes, or fewer and "~N" where that
/// would repeat a label already given.
std::vector<std::string> score_column_labels(const std::vector<scale_key>& scales);

class scale_scores {
 public:
  /// Scores of `scales` from observations whose values are those of the
  /// variables `items` (increasing), in that order. Throws scales_error
  /// when the temporary file cannot be made.
  scale_scores(const std::vector<scale_key>& scales, const std::vector<int>& items);

  /// Adds an observation; throws scales_error when the temporary file
  /// cannot take it.
  void add(std::string_view label, const double* values);

  /// Writes the matrix file `file_name` of the observations added; throws
  /// scales_error when it cannot be written.
  void write(const item_moments& moments, const reverse_range& range, const std::string& file_name);

  /// The scores of the observations added, observations x scales in row
  /// order, at full precision: the numbers write() prints.
  std::vector<double> values(const item_moments& moments, const reverse_range& range);

 private:
  std::vector<double> shifts(const item_moments& moments, const reverse_range& range) const;
  /// Reads the next record of the temporary file into record_.
  void next_record();

  struct term {
    std::size_t position;
    bool reversed;
  };
  std::vector<scale_key> scales_;
  std::vector<std::vector<term>> terms_;
  file_handle pending_;
  long long observations_ = 0;
  std::vector<char> record_;
};

}  // namespace tarvona
