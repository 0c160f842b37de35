/*
 * Maps a data set argument to the upper-cased base name tarvona uses. It checks that name against
 * the rules that would stop tarvona from running on it and reports the first rule broken as one
 * line.
 */
#include "import/data_set_name.h"

#include "run/fatal_error.h"

namespace tarvona {

namespace {

// tarvona keeps names in 200-byte fields and appends four-byte extensions.
constexpr std::size_t longest_base_name = 195;

}  // namespace

bool data_set_base_name(std::string_view argument, std::string& base, std::string* error) {
  // Without a dot, find returns npos and the whole argument is kept. For example, "Survey.v2.dat"
  // gives SURVEY.
  base = to_upper(argument.substr(0, argument.find('.')));
  std::string shown = "\"" + std::string(argument) + "\"";
  if (base.empty()) {
    *error = "the data set name " + shown + " is empty before its first dot";
  } else if (base.front() == '-' || base.front() == '>') {
    *error = "the data set name " + shown + " begins with '" + base.substr(0, 1) +
             "', which tarvona reads as an option or a redirection";
  } else if (base.find('/') != std::string::npos) {
    *error = "the data set name " + shown + " names a directory; tarvona reads data sets in the current directory";
  } else if (base.size() > longest_base_name) {
    *error = "the data set name " + shown + " is longer than the " + std::to_string(longest_base_name) +
             " bytes tarvona accepts";
  } else {
    return true;
  }
  return false;
}

}  // namespace tarvona
