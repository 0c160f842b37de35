// The import: a CSV or TSV file with a header row into a data set file that
// tarvona reads. One call reads the input (twice for --missing mean) and
// either writes the whole data set and reports what it did, or writes
// nothing and says why.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace tarvona {

/// What happens to an observation with a missing value.
enum class missing_policy {
  listwise,  ///< dropped
  mean,      ///< the value becomes the variable's mean of the present values
  refuse,    ///< the import ends at the first missing value
  keep,      ///< the value is written as NA, which the companions read as missing
};

/// The markers of a missing value besides the empty cell.
const std::vector<std::string>& default_missing_markers();

struct import_options {
  char delimiter = 0;                ///< 0: detected from the header line
  bool decimal_comma = false;        ///< numbers use a decimal comma
  std::string id_column;             ///< the id column's header; empty: detected
  std::vector<std::string> columns;  ///< the variables, in this order; empty: all
  std::vector<std::string> exclude;  ///< columns left out
  std::vector<std::string> missing_markers = default_missing_markers();
  missing_policy missing = missing_policy::listwise;
  bool replace = false;  ///< an existing data set file may be replaced
};

/// A label that had to change, with the name it was made from.
struct label_change {
  std::string name;
  std::string label;
};

/// One variable of the data set.
struct variable_report {
  std::string label;
  long long missing = 0;   ///< missing cells in the rows read
  std::string mean_text;   ///< --missing mean: the value put in their place
};

/// Everything the summary tells.
struct import_report {
  char delimiter = ',';
  bool delimiter_detected = false;
  bool decimal_comma = false;
  bool decimal_comma_detected = false;
  int columns = 0;               ///< cells in the header row
  long long rows_read = 0;       ///< records after the header
  long long rows_written = 0;
  long long rows_dropped = 0;    ///< listwise: rows with a missing value
  int id_column = -1;            ///< 0-based; -1: labels O1, O2, ...
  std::string id_name;           ///< the id column's header
  std::string id_reason;         ///< why that column holds the labels
  std::vector<std::string> left_out;  ///< headers of columns not imported
  std::vector<variable_report> variables;
  std::vector<label_change> variable_changes;
  /// The first few observation labels that changed, and how many did.
  std::vector<label_change> observation_changes;
  long long observation_changes_count = 0;
};

/// How many changed observation labels the report keeps.
inline constexpr std::size_t shown_observation_changes = 5;

/// Reads `input` (named `input_name` in messages) and writes the data set
/// file `output_file`. False with *error set to one line (without the
/// program's name) on any failure; the data set file is then untouched and
/// no other file is left behind. --missing mean reads the input twice, so
/// it needs an input that can be read again from the start.
bool import_csv(std::FILE* input, const std::string& input_name, const std::string& output_file,
                const import_options& options, import_report& report, std::string* error);

}  // namespace tarvona
