/*
 * Turns a command-line argument into the base name of a data set and checks whether a run could
 * use it. The checking overload builds on the plain one, and data_file_name adds the raw-data
 * extension to the same base.
 */
#include "run/data_set_name.h"

#include "run/fatal_error.h"

namespace tarvona {

std::string data_set_base_name(std::string_view argument) {
  // find gives npos when there is no dot, and substr then keeps the whole argument;
  // "survey.v2.dat" gives "SURVEY".
  return to_upper(argument.substr(0, argument.find('.')));
}

bool data_set_base_name(std::string_view argument, std::string& base, std::string* error) {
  // base is set even when a check fails and false is returned.
  base = data_set_base_name(argument);
  std::string shown = "\"" + std::string(argument) + "\"";
  // The checks run in this order and only the first that fails writes *error, so error must point
  // at a string whenever a check can fail.
  if (base.empty()) {
    *error = "the data set name " + shown + " is empty before its first dot";
  } else if (base.front() == '-' || base.front() == '>') {
    *error = "the data set name " + shown + " begins with '" + base.substr(0, 1) +
             "', which tarvona reads as an option or a redirection";
  } else if (base.find('/') != std::string::npos) {
    *error = "the data set name " + shown + " names a directory; tarvona reads data sets in the current directory";
  } else if (base.size() > max_data_set_name_size) {
    *error = "the data set name " + shown + " is longer than the " + std::to_string(max_data_set_name_size) +
             " bytes tarvona accepts";
  } else {
    return true;
  }
  return false;
}

// The name is cut and upper-cased again here, so "survey.txt" gives "SURVEY.dat".
std::string data_file_name(const std::string& data_set) { return data_set_base_name(data_set) + ".dat"; }

}  // namespace tarvona
