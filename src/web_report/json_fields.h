// Reading the JSON documents of the analysis companions strictly: a field
// that is missing or of the wrong kind ends the report with a message that
// names the file and the field, never with a page built on a guess. A
// number may be null where the companions write null for "not defined"; it
// reads as NaN and shows as a dash.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace tarvona::web_report {

using json = nlohmann::json;

/// The document in `path`; throws report_error when it cannot be read or is
/// not JSON.
json read_json_file(const std::string& path);

/// Field readers; `where` names the file (and the object) in messages.
double number_field(const json& object, const char* key, const std::string& where);
int integer_field(const json& object, const char* key, const std::string& where);
bool bool_field(const json& object, const char* key, const std::string& where);
std::string text_field(const json& object, const char* key, const std::string& where);
std::vector<std::string> text_list(const json& object, const char* key, const std::string& where);
/// A list of numbers (or nulls) of `size` entries; any size when `size` < 0.
std::vector<double> number_list(const json& object, const char* key, int size, const std::string& where);
/// A [low, high] pair of numbers, or both NaN where the document has null
/// (an interval that is not defined).
std::pair<double, double> interval_field(const json& object, const char* key, const std::string& where);
/// A list of `rows` lists of `columns` numbers.
std::vector<std::vector<double>> number_matrix(const json& object, const char* key, int rows, int columns,
                                               const std::string& where);

}  // namespace tarvona::web_report
