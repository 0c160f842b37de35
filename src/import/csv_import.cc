/*
 * Imports a delimited text file as a data set, using one importer per call. pass reads the header,
 * which fixes the delimiter and the decimal mode, plans the id column and the variables on the
 * first data row, and hands each row to take_row, which checks every chosen cell and writes the
 * row. With --missing mean, run first makes a pass with no output that counts missing cells and
 * sums the present values; finish_means turns those into mean texts, and the input is rewound for
 * a second pass that writes rows with the means filled in. Each failure sets error_ and returns
 * false, and run copies error_ out at the end.
 */
#include "import/csv_import.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "import/csv_records.h"
#include "import/data_set_output.h"
#include "matrix/exact_sum.h"
#include "import/label_rules.h"
#include "import/number_cell.h"
#include "text/number_text.h"
#include "text/token_reader.h"

namespace tarvona {

// Built once on first use and returned by reference.
const std::vector<std::string>& default_missing_markers() {
  static const std::vector<std::string> markers = {"NA", "N/A", "NaN", ".", "-"};
  return markers;
}

namespace {

// undecided means the decimal mark is taken from the first number that has one.
enum class decimal_mode { point, comma, undecided };

// Texts that name a value beyond the numbers: refused as such, with their
// own words, unless they are declared missing.
bool names_non_finite(std::string_view text) {
  // One leading sign is allowed, and the lower-casing is ASCII only, so "-Inf", "+NaN" and
  // "INFINITY" all match.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  std::string lower;
  for (char c : text) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower == "inf" || lower == "infinity" || lower == "nan";
}

std::string delimiter_name(char delimiter) {
  switch (delimiter) {
    case ',': return "a comma";
    case ';': return "a semicolon";
    case '\t': return "a tab";
    // Any other delimiter is shown as its single character, quoted.
    default: return quoted_name(std::string_view(&delimiter, 1));
  }
}

std::string shortest_text(double value) {
  char text[64];
  // to_chars with no format gives the shortest text that reads back as the same double; 64
  // characters is enough for any double.
  auto [end, status] = std::to_chars(text, text + sizeof text, value);
  (void)status;
  return std::string(text, end);
}

class importer {
 public:
  // Holds references only, so the options, the input name and the report must outlive the
  // importer; the report is filled in as the import goes.
  importer(const import_options& options, const std::string& input_name, import_report& report)
      : options_(options), input_name_(input_name), report_(report) {}

  bool run(std::FILE* input, const std::string& output_file, std::string* error);

 private:
  bool pass(std::FILE* input, data_set_output* output);
  bool read_header(const csv_record& header, char delimiter);
  bool plan(const csv_record& first_row);
  bool find_column(const std::string& name, const char* option, int& column);
  bool take_row(const csv_record& record, long long row, data_set_output* output);
  bool take_number(const csv_record& record, int column, std::string_view text, double* value);
  bool is_missing(std::string_view text) const;
  bool finish_means();

  bool fail(const std::string& message) {
    error_ = input_name_ + ": " + message;
    return false;
  }
  // A reading error that names its line follows the input's name after a
  // comma, as the errors of a cell do.
  bool fail_reading(const std::string& message) {
    error_ = input_name_ + (message.starts_with("line ") ? ", " : ": ") + message;
    return false;
  }
  // The line is taken per cell from the record, and the column number shown is 1-based, followed
  // by the header name.
  std::string place(const csv_record& record, int column) const {
    return input_name_ + ", line " + std::to_string(record.line(static_cast<std::size_t>(column))) + ", column " +
           std::to_string(column + 1) + " (" + quoted_name(header_[static_cast<std::size_t>(column)]) + ")";
  }
  bool fail_at(const csv_record& record, int column, const std::string& message) {
    error_ = place(record, column) + ": " + message;
    return false;
  }
  std::string not_a_number_message(int column, std::string_view text) const;
  std::string mixed_marks_message(number_shape shape, std::string_view text) const;

  const import_options& options_;
  const std::string& input_name_;
  import_report& report_;
  std::string error_;

  char delimiter_ = 0;
  std::vector<std::string> header_;
  bool planned_ = false;
  std::vector<int> chosen_;  // the variables' columns, in data set order
  decimal_mode mode_ = decimal_mode::point;
  std::string mode_evidence_;  // the cell that decided an undecided mode

  std::string values_;  // the values of the row being read
  std::string row_;     // the row as written
  // Per-variable flags for the current row under listwise; they reach the missing counts only when
  // the row is dropped, and are cleared then.
  std::vector<char> row_missing_;
  // Keeps the observation labels distinct across rows.
  unique_labels observation_labels_;
  // Sums and counts of present values per variable, filled only during the counting pass of
  // --missing mean.
  std::vector<exact_sum> sums_;
  std::vector<long long> present_;
};

bool importer::is_missing(std::string_view text) const {
  // A cell that is empty after trimming counts as missing whatever the markers are.
  if (text.empty()) return true;
  for (const std::string& marker : options_.missing_markers) {
    if (text == marker) return true;
  }
  return false;
}

bool importer::read_header(const csv_record& header, char delimiter) {
  delimiter_ = delimiter;
  report_.delimiter = delimiter;
  // delimiter_detected is true when no --delimiter was given.
  report_.delimiter_detected = options_.delimiter == 0;
  for (std::size_t c = 0; c < header.size(); ++c) header_.emplace_back(header.cell(c));
  report_.columns = static_cast<int>(header_.size());
  if (options_.decimal_comma) {
    mode_ = decimal_mode::comma;
    report_.decimal_comma = true;
  } else if (delimiter == ';') {
    mode_ = decimal_mode::undecided;
  }
  return true;
}

bool importer::find_column(const std::string& name, const char* option, int& column) {
  column = -1;
  for (std::size_t c = 0; c < header_.size(); ++c) {
    // Names are compared with blanks trimmed on both sides; a second match is an error that names
    // both columns, 1-based.
    if (trim_blanks(header_[c]) != trim_blanks(name)) continue;
    if (column >= 0) {
      return fail(std::string(option) + " " + shell_word(name) + ": columns " + std::to_string(column + 1) + " and " +
                  std::to_string(c + 1) + " both have that name");
    }
    column = static_cast<int>(c);
  }
  if (column < 0) return fail(std::string(option) + " " + shell_word(name) + ": no column has that name");
  return true;
}

// The id column and the variables, decided on the header and the first data
// row: a first column with an empty header, or whose first value is neither
// a number nor a missing-value marker, holds the observation labels.
bool importer::plan(const csv_record& first_row) {
  // Set at once, because pass calls plan only while planned_ is false, on the first data row whose
  // cell count matches the header.
  planned_ = true;
  int columns = static_cast<int>(header_.size());
  if (!options_.id_column.empty()) {
    if (!find_column(options_.id_column, "--id", report_.id_column)) return false;
    report_.id_reason = "--id";
  } else if (trim_blanks(header_[0]).empty()) {
    report_.id_column = 0;
    report_.id_reason = "its header is empty";
  } else if (first_row.size() > 0) {
    std::string_view first = trim_blanks(first_row.cell(0));
    if (!is_missing(first) && shape_of_number(first) == number_shape::not_a_number) {
      report_.id_column = 0;
      report_.id_reason = "its first value, " + quoted_name(first) + ", is not a number";
    }
  }
  if (report_.id_column >= 0) report_.id_name = header_[static_cast<std::size_t>(report_.id_column)];

  // Marks the chosen columns so that duplicates in --columns are caught and left_out can be
  // listed.
  std::vector<char> chosen(static_cast<std::size_t>(columns), 0);
  // --columns sets the variables and their order; otherwise every column except the id column and
  // the excluded ones is taken, in file order.
  if (!options_.columns.empty()) {
    for (const std::string& name : options_.columns) {
      int column;
      if (!find_column(name, "--columns", column)) return false;
      if (column == report_.id_column) {
        return fail("--columns " + shell_word(name) + ": that column holds the observation labels");
      }
      if (chosen[static_cast<std::size_t>(column)]) {
        return fail("--columns " + shell_word(name) + ": named twice");
      }
      chosen[static_cast<std::size_t>(column)] = 1;
      chosen_.push_back(column);
    }
  } else {
    std::vector<char> excluded(static_cast<std::size_t>(columns), 0);
    for (const std::string& name : options_.exclude) {
      int column;
      if (!find_column(name, "--exclude", column)) return false;
      excluded[static_cast<std::size_t>(column)] = 1;
    }
    for (int c = 0; c < columns; ++c) {
      if (c != report_.id_column && !excluded[static_cast<std::size_t>(c)]) {
        chosen[static_cast<std::size_t>(c)] = 1;
        chosen_.push_back(c);
      }
    }
  }
  // left_out lists every column that is neither the id column nor chosen, in file order.
  for (int c = 0; c < columns; ++c) {
    if (c != report_.id_column && !chosen[static_cast<std::size_t>(c)]) {
      report_.left_out.push_back(header_[static_cast<std::size_t>(c)]);
    }
  }
  if (chosen_.empty()) return fail("no columns left to import as variables");

  unique_labels variable_labels;
  for (int c : chosen_) {
    const std::string& name = header_[static_cast<std::size_t>(c)];
    std::string label = valid_label(name);
    // A header that yields no valid label becomes "V" plus its 1-based column, so column 3 gives
    // "V3".
    if (label.empty()) label = "V" + std::to_string(c + 1);
    // The label kept is whatever take returns, and any difference from the header name is reported
    // as a change.
    label = variable_labels.take(label);
    if (label != name) report_.variable_changes.push_back({name, label});
    report_.variables.push_back({label, 0, ""});
  }
  row_missing_.assign(chosen_.size(), 0);
  sums_.assign(chosen_.size(), exact_sum());
  present_.assign(chosen_.size(), 0);
  return true;
}

std::string importer::not_a_number_message(int column, std::string_view text) const {
  std::string name = shell_word(trim_blanks(header_[static_cast<std::size_t>(column)]));
  std::string exclude = "exclude the column (--exclude " + name + ")";
  std::string declare = "declare the missing-value marker (--na " + shell_word(text) + ")";
  // Words such as "inf" or "nan" get their own message, offering a missing-value marker or
  // exclusion.
  if (names_non_finite(text)) return quoted_name(text) + " is not a finite number; " + declare + " or " + exclude;
  std::string message = quoted_name(text) + " is not a number; " + exclude;
  // The --id hint is offered only for the first column, when no --id was given and no id column
  // was chosen.
  if (column == 0 && options_.id_column.empty() && report_.id_column < 0) {
    return message + ", " + declare + ", or take the column as the observation labels (--id " + name + ")";
  }
  return message + " or " + declare;
}

std::string importer::mixed_marks_message(number_shape shape, std::string_view text) const {
  bool comma = shape == number_shape::with_comma;
  std::string message = quoted_name(text) + (comma ? " has a decimal comma" : " has a decimal point");
  // mode_evidence_ is set only when the data decided the mode, and the message then cites that
  // earlier cell; otherwise the mode came from --decimal-comma or the point default.
  if (!mode_evidence_.empty()) {
    return message + ", but an earlier number has a decimal " + (comma ? "point" : "comma") + " (" + mode_evidence_ +
           ")";
  }
  if (comma) return message + "; give --decimal-comma if the file's numbers have them";
  return message + ", but --decimal-comma says the numbers have decimal commas";
}

bool importer::take_number(const csv_record& record, int column, std::string_view text, double* value) {
  bool check_range = false;
  // shape_of_number also sets check_range, which forces a conversion even when the caller wants no
  // value.
  number_shape shape = shape_of_number(text, &check_range);
  if (shape == number_shape::not_a_number) return fail_at(record, column, not_a_number_message(column, text));
  // A whole number fits either mode and never decides it.
  if (shape != number_shape::whole) {
    decimal_mode wanted = shape == number_shape::with_point ? decimal_mode::point : decimal_mode::comma;
    if (mode_ == decimal_mode::undecided) {
      mode_ = wanted;
      mode_evidence_ = "line " + std::to_string(record.line(static_cast<std::size_t>(column))) + ", column " +
                       std::to_string(column + 1) + ": " + quoted_name(text);
      report_.decimal_comma = wanted == decimal_mode::comma;
      // decimal_comma_detected becomes true only when the data chose a comma.
      report_.decimal_comma_detected = report_.decimal_comma;
    } else if (mode_ != wanted) {
      return fail_at(record, column, mixed_marks_message(shape, text));
    }
  }
  // The length check comes after the mode check, so a number with the wrong mark reports its mark
  // first.
  if (text.size() > token_reader::max_token_size) {
    return fail_at(record, column,
                   "a number of more than " + std::to_string(token_reader::max_token_size) + " characters");
  }
  std::size_t start = values_.size();
  append_as_typed(values_, text, shape);
  if (value || check_range) {
    // The value is read back from the text just appended to values_, so the number checked is the
    // one written.
    double number = to_number(std::string_view(values_).substr(start));
    if (!std::isfinite(number)) return fail_at(record, column, quoted_name(text) + " is beyond the range of a double");
    if (value) *value = number;
  }
  // Each value is followed by a space; a written row is its label, a space, and then these values.
  values_ += ' ';
  return true;
}

bool importer::take_row(const csv_record& record, long long row, data_set_output* output) {
  values_.clear();
  bool dropped = false;
  // counting is true only during the first pass of --missing mean, which has no output.
  const bool counting = options_.missing == missing_policy::mean && output == nullptr;
  for (std::size_t v = 0; v < chosen_.size(); ++v) {
    const int column = chosen_[v];
    std::string_view text = trim_blanks(record.cell(static_cast<std::size_t>(column)));
    if (is_missing(text)) {
      switch (options_.missing) {
        case missing_policy::refuse:
          return fail_at(record, column,
                         (text.empty() ? std::string("an empty cell") : "a missing value, " + quoted_name(text)) +
                             ", which --missing refuse does not accept");
        case missing_policy::listwise:
          // The rest of the row is still checked, so a bad number later in a dropped row still
          // fails the import.
          dropped = true;
          row_missing_[v] = 1;
          break;
        case missing_policy::keep:
          ++report_.variables[v].missing;
          values_ += "NA ";
          break;
        case missing_policy::mean:
          if (counting) {
            ++report_.variables[v].missing;
          } else if (report_.variables[v].mean_text.empty()) {
            // In the second pass, an empty mean_text means the first pass saw no missing cell in
            // this column, so the file differs between the reads.
            return fail("the input changed between its two reads");
          } else {
            values_ += report_.variables[v].mean_text;
            values_ += ' ';
          }
          break;
      }
      continue;
    }
    double value = 0.0;
    // A value is wanted only while counting, to feed the sums.
    if (!take_number(record, column, text, counting ? &value : nullptr)) return false;
    if (counting) {
      sums_[v].add(value);
      ++present_[v];
    }
  }
  if (dropped) {
    // The flags set for this row are added to the per-variable missing counts and then cleared for
    // the next row.
    ++report_.rows_dropped;
    for (std::size_t v = 0; v < chosen_.size(); ++v) {
      report_.variables[v].missing += row_missing_[v];
      row_missing_[v] = 0;
    }
    return true;
  }
  // During the counting pass, nothing is written.
  if (!output) return true;
  if (report_.rows_written == INT_MAX) return fail("more than " + std::to_string(INT_MAX) + " rows to write");
  row_.clear();
  if (report_.id_column < 0) {
    // Without an id column, the label is "O" plus the 1-based data row number, so the first row is
    // "O1".
    row_ += 'O';
    row_ += std::to_string(row);
  } else {
    std::string_view name = record.cell(static_cast<std::size_t>(report_.id_column));
    std::string label = valid_label(name);
    if (label.empty()) label = "O" + std::to_string(row);
    label = observation_labels_.take(label);
    if (label != name) {
      // Only the first shown_observation_changes changes are kept for the report, but all are
      // counted.
      if (report_.observation_changes.size() < shown_observation_changes) {
        report_.observation_changes.push_back({std::string(name), label});
      }
      ++report_.observation_changes_count;
    }
    row_ += label;
  }
  row_ += ' ';
  row_ += values_;
  ++report_.rows_written;
  std::string message;
  if (!output->add_row(row_, &message)) {
    error_ = message;
    return false;
  }
  return true;
}

bool importer::pass(std::FILE* input, data_set_output* output) {
  // The first pass is recognised by an empty header_; the second pass reuses the delimiter the
  // first one found.
  const bool first_pass = header_.empty();
  csv_records records(input, first_pass ? options_.delimiter : delimiter_);
  csv_record record;
  if (!records.next(record)) {
    return records.error().empty() ? fail("the input is empty: no header row") : fail_reading(records.error());
  }
  // In the second pass the header row is read and skipped, without being parsed again.
  if (first_pass && !read_header(record, records.delimiter())) return false;
  long long row = 0;
  while (records.next(record)) {
    ++row;
    // Every data row must have exactly as many cells as the header row.
    if (record.size() != header_.size()) {
      // A detected delimiter may be the wrong one (a semicolon file with
      // commas in its header names): the first ragged row says which it was.
      std::string detected;
      // The delimiter hint appears only when the delimiter was detected and the ragged row is the
      // first data row.
      if (options_.delimiter == 0 && row == 1) {
        detected = " (the delimiter was taken to be " + delimiter_name(delimiter_) + "; give --delimiter if not)";
      }
      return fail_reading("line " + std::to_string(record.line(0)) + ": " + std::to_string(record.size()) +
                          (record.size() == 1 ? " cell" : " cells") + ", but the header row has " +
                          std::to_string(header_.size()) + detected);
    }
    if (!planned_ && !plan(record)) return false;
    if (!take_row(record, row, output)) return false;
  }
  if (!records.error().empty()) return fail_reading(records.error());
  // A header with no data rows is refused even under listwise.
  if (row == 0) return fail("no data rows: the input has only its header row");
  // rows_read counts every data row, dropped ones included.
  report_.rows_read = row;
  return true;
}

bool importer::finish_means() {
  for (std::size_t v = 0; v < chosen_.size(); ++v) {
    if (report_.variables[v].missing == 0) continue;
    // A column with missing cells but no present values has no mean.
    if (present_[v] == 0) {
      return fail("column " + std::to_string(chosen_[v] + 1) + " (" +
                  quoted_name(header_[static_cast<std::size_t>(chosen_[v])]) +
                  ") has no values to take the mean of: every cell is missing");
    }
    // The exact sum divided by the count is stored as text, so the second pass writes it as
    // written text; present values 1 and 2 give "1.5".
    report_.variables[v].mean_text = shortest_text(sums_[v].quotient(static_cast<std::uint32_t>(present_[v])));
  }
  return true;
}

bool importer::run(std::FILE* input, const std::string& output_file, std::string* error) {
  data_set_output output(output_file);
  // The output is opened before any reading, so an unopenable output fails first.
  bool ok = output.open(&error_);
  if (ok && options_.missing == missing_policy::mean) {
    ok = pass(input, nullptr) && finish_means();
    if (ok) {
      // The end-of-file flag is cleared before seeking back to the start; fseek fails on input
      // that cannot seek, such as a pipe.
      std::clearerr(input);
      if (std::fseek(input, 0, SEEK_SET) != 0) {
        ok = fail(std::string("--missing mean reads the input twice, but it cannot be read again: ") +
                  std::strerror(errno));
      }
    }
  }
  ok = ok && pass(input, &output);
  // Rows read but none written can come only from listwise dropping, because every other policy
  // either writes each row or fails.
  if (ok && report_.rows_written == 0) {
    ok = fail("no rows left: every row has a missing value (--missing listwise)");
  }
  // commit gets the row count and the variable labels, which the lambda collects when it is called
  // on the spot.
  ok = ok && output.commit(report_.rows_written, [&] {
    std::vector<std::string> labels;
    for (const variable_report& variable : report_.variables) labels.push_back(variable.label);
    return labels;
  }(), options_.replace, &error_);
  if (!ok) *error = error_;
  return ok;
}

}  // namespace

bool import_csv(std::FILE* input, const std::string& input_name, const std::string& output_file,
                const import_options& options, import_report& report, std::string* error) {
  // The report is reset on each call, so no values from an earlier import remain.
  report = import_report();
  importer run(options, input_name, report);
  return run.run(input, output_file, error);
}

}  // namespace tarvona
