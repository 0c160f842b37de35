// The scale scores of every observation: the mean of its items after
// reversing, streamed from the data file into a matrix file (observations x
// scales) laid out as the program's matrix writer lays one out. Memory holds
// one observation and one line.
#pragma once

#include <string>
#include <vector>

#include "scales/data_file.h"
#include "scales/item_moments.h"
#include "scales/scale_keys.h"
#include "scales/scale_statistics.h"

namespace tarvona {

/// Reads `data` (opened, nothing read yet) and writes `file_name`; throws
/// scales_error when the file cannot be written.
void write_scale_scores(data_file& data, const std::vector<scale_key>& scales, const item_moments& moments,
                        const reverse_range& range, const std::string& file_name);

}  // namespace tarvona
