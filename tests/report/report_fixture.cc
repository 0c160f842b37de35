/*
 * Builds the texts the report tests compare against: result files in the program's matrix layout,
 * and value fields and page headers formatted with printf apart from the program's own formatter.
 * It also gives two condensed views of a printed transcript. numbered_file_text fills in labels
 * and values and hands them to matrix_file_text. trace_of and outline_of read a transcript line by
 * line and treat a line starting with a form feed as a page header whose last word is the page
 * number.
 */
#include "report/report_fixture.h"

#include <cstdio>
#include <sstream>

namespace tarvona::testing {

std::string matrix_file_text(const std::vector<std::string>& column_labels,
                             const std::vector<std::pair<std::string, std::vector<std::string>>>& rows) {
  // The counts come from the sizes passed in, and every line, the header included, ends with a
  // blank before CR LF.
  std::string text = std::to_string(rows.size()) + " " + std::to_string(column_labels.size()) + " \r\n";
  for (const std::string& label : column_labels) text += label + " ";
  text += "\r\n";
  for (const auto& [label, values] : rows) {
    text += label + " ";
    for (const std::string& value : values) text += value + " ";
    text += "\r\n";
  }
  return text;
}

std::string numbered_file_text(int rows, int cols, const std::string& row_prefix) {
  std::vector<std::string> labels;
  for (int j = 1; j <= cols; ++j) labels.push_back("c" + std::to_string(j));
  std::vector<std::pair<std::string, std::vector<std::string>>> body;
  for (int i = 1; i <= rows; ++i) {
    std::vector<std::string> values;
    for (int j = 1; j <= cols; ++j)
      values.push_back(std::to_string(i) + "." + (j < 10 ? "0" : "") + std::to_string(j));
    body.emplace_back(row_prefix + std::to_string(i), values);
  }
  return matrix_file_text(labels, body);
}

std::string value_fields(const std::vector<double>& values) {
  std::string text;
  char field[64];
  for (double value : values) {
    std::snprintf(field, sizeof field, "%10.5f ", value);
    text += field;
  }
  return text;
}

std::string page_header_text(const std::string& title, int number) {
  std::string label = "Page  " + std::to_string(number);
  // Pads the line to 78 columns with the label at the right edge. The 44-character components
  // title and the 7-character label "Page  1" get 27 blanks between them.
  return "\f" + title + std::string(78 - title.size() - label.size(), ' ') + label + "\n" +
         std::string(78, '-') + "\n";
}

std::string trace_of(const std::string& transcript, const std::vector<std::string>& titles) {
  std::istringstream lines(transcript);
  std::string line;
  std::string trace;
  auto add = [&](const std::string& word) {
    if (!trace.empty()) trace += ' ';
    trace += word;
  };
  while (std::getline(lines, line)) {
    // A header line yields P and its page number, and the rule line after it is consumed without
    // adding a word.
    if (!line.empty() && line[0] == '\f') {
      add("P" + line.substr(line.rfind(' ') + 1));
      std::getline(lines, line);
      continue;
    }
    if (line.empty()) {
      add("_");
      continue;
    }
    bool is_title = false;
    for (const std::string& title : titles) is_title = is_title || line == title;
    if (is_title) {
      add("T:" + line);
      continue;
    }
    std::istringstream words(line);
    std::string first;
    words >> first;
    // Indented lines are column headers. A row printed without a label also starts with blanks
    // from its padded value field, so it too shows as H followed by its first value.
    add(line[0] == ' ' ? "H" + first : first);
  }
  return trace;
}

std::vector<std::string> outline_of(const std::string& transcript, const std::vector<std::string>& titles) {
  std::vector<std::string> outline;
  std::istringstream lines(transcript);
  std::string line;
  while (std::getline(lines, line)) {
    // The size check skips a line holding only a form feed, such as the report's closing one.
    if (!line.empty() && line[0] == '\f' && line.size() > 1) {
      outline.push_back("P" + line.substr(line.rfind(' ') + 1));
    } else {
      for (const std::string& title : titles) {
        if (line == title) outline.push_back(title);
      }
    }
  }
  return outline;
}

const std::vector<std::string> section_titles = {
    "Raw Data Matrix",
    "Variable Means",
    "Unadjusted Standard Deviations",
    "Correlation Matrix",
    "Image Covariance Matrix",
    "Initial Communality Estimates",
    "Initial Eigenvalues",
    "Final Communality Estimates",
    "Unrotated Solution: Scree Plot",
    "Unrotated Solution: Eigenvalues",
    "Unrotated Solution: Factor Pattern",
    "Rotated Solution: Percentage Communalities",
    "Rotated Solution: Percentages of Variance Accounted For",
    "Rotated Solution: Factor Pattern",
    "Unrotated Scoring Weights",
    "Rotated Scoring Weights",
    "Unrotated Factor Scores",
    "Rotated Factor Scores",
    "Classification Results",
};

}  // namespace tarvona::testing
