/*
 * Reads a JSON file whole and pulls typed values out of its objects, turning every missing key or
 * wrong kind into a report_error whose message starts with the caller's `where`. Each reader first
 * goes through `field`, which checks that the value is an object that has the key. The number
 * readers then go through `number_of`, so null reads as NaN in single numbers, lists, intervals
 * and matrices alike. The readers keep no state and may be called in any order.
 */
#include "web_report/json_fields.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "web_report/report_error.h"

namespace tarvona::web_report {

namespace {

// Messages take the form "WHERE: WHAT", e.g. "x.json: \"n\" is missing".
[[noreturn]] void fail(const std::string& where, const std::string& what) {
  throw report_error{where + ": " + what};
}

// Returns a reference into `object`, so the result lives only as long as the document does.
const json& field(const json& object, const char* key, const std::string& where) {
  if (!object.is_object()) fail(where, "expected an object");
  const auto found = object.find(key);
  if (found == object.end()) fail(where, std::string("\"") + key + "\" is missing");
  return *found;
}

double number_of(const json& value, const char* key, const std::string& where) {
  // Null stands for a value that is not defined and reads as NaN; integers and floats both read as
  // double.
  if (value.is_null()) return NAN;
  if (!value.is_number()) fail(where, std::string("\"") + key + "\" holds something other than numbers");
  return value.get<double>();
}

}  // namespace

json read_json_file(const std::string& path) {
  // The whole file is read into memory before parsing; a file that cannot be opened and one whose
  // read fails get different messages.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw report_error{"cannot open " + path};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw report_error{"cannot read " + path};
  try {
    return json::parse(text.str());
  } catch (const json::parse_error& error) {
    // nlohmann's message begins "[json.exception.parse_error.101] parse error at line 3, column 5: ...".
    std::string message = error.what();
    const std::size_t at = message.find("parse error");
    if (at != std::string::npos) message = message.substr(at);
    throw report_error{path + ": not JSON (" + message + ")"};
  }
}

double number_field(const json& object, const char* key, const std::string& where) {
  return number_of(field(object, key, where), key, where);
}

int integer_field(const json& object, const char* key, const std::string& where) {
  const json& value = field(object, key, where);
  // Only a value stored as an integer passes: 3 is accepted, while 3.0 is read as a float and
  // fails.
  if (!value.is_number_integer()) fail(where, std::string("\"") + key + "\" is not a whole number");
  return value.get<int>();
}

bool bool_field(const json& object, const char* key, const std::string& where) {
  const json& value = field(object, key, where);
  if (!value.is_boolean()) fail(where, std::string("\"") + key + "\" is not true or false");
  return value.get<bool>();
}

std::string text_field(const json& object, const char* key, const std::string& where) {
  const json& value = field(object, key, where);
  if (!value.is_string()) fail(where, std::string("\"") + key + "\" is not a text");
  return value.get<std::string>();
}

std::vector<std::string> text_list(const json& object, const char* key, const std::string& where) {
  const json& value = field(object, key, where);
  std::vector<std::string> list;
  // An empty list passes and yields an empty vector; a single non-text entry fails the whole list.
  if (!value.is_array()) fail(where, std::string("\"") + key + "\" is not a list of texts");
  for (const json& entry : value) {
    if (!entry.is_string()) fail(where, std::string("\"") + key + "\" is not a list of texts");
    list.push_back(entry.get<std::string>());
  }
  return list;
}

std::vector<double> number_list(const json& object, const char* key, int size, const std::string& where) {
  const json& value = field(object, key, where);
  // A negative size skips the length check; with size 2, a three-entry list fails with "\"KEY\" is
  // not a list of 2 numbers".
  if (!value.is_array() || (size >= 0 && value.size() != static_cast<std::size_t>(size))) {
    fail(where, std::string("\"") + key + "\" is not a list of " +
                    (size >= 0 ? std::to_string(size) + " " : std::string()) + "numbers");
  }
  std::vector<double> list;
  for (const json& entry : value) list.push_back(number_of(entry, key, where));
  return list;
}

std::pair<double, double> interval_field(const json& object, const char* key, const std::string& where) {
  // Only a null in place of the whole pair yields both NaN. A missing key falls through, so
  // number_list reports it as missing, and a null inside the pair reads as NaN on that side only.
  if (object.is_object() && object.contains(key) && object[key].is_null()) return {NAN, NAN};
  const std::vector<double> interval = number_list(object, key, 2, where);
  return {interval[0], interval[1]};
}

std::vector<std::vector<double>> number_matrix(const json& object, const char* key, int rows, int columns,
                                               const std::string& where) {
  const json& value = field(object, key, where);
  // One message serves both the outer and the inner shape checks, e.g. "\"KEY\" is not a 3 x 2
  // matrix of numbers"; with rows of 0, only an empty list is accepted.
  const std::string shape = std::string("\"") + key + "\" is not a " + std::to_string(rows) + " x " +
                            std::to_string(columns) + " matrix of numbers";
  if (!value.is_array() || value.size() != static_cast<std::size_t>(rows)) fail(where, shape);
  std::vector<std::vector<double>> matrix;
  for (const json& row : value) {
    if (!row.is_array() || row.size() != static_cast<std::size_t>(columns)) fail(where, shape);
    std::vector<double> values;
    for (const json& entry : row) values.push_back(number_of(entry, key, where));
    matrix.push_back(std::move(values));
  }
  return matrix;
}

}  // namespace tarvona::web_report
