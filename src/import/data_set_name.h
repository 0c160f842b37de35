// The data set an argument names, named as tarvona names it: the argument
// upper-cased and cut at its first dot, so that "survey", "Survey.dat" and
// "SURVEY" all name SURVEY.dat in the current directory.
#pragma once

#include <string>
#include <string_view>

namespace tarvona {

/// The base name ("SURVEY") of the data set `argument` names; false with
/// *error set when tarvona could not be run on it (an empty name, one that
/// tarvona would take for an option or a redirection, a name with a
/// directory, or one longer than tarvona accepts).
bool data_set_base_name(std::string_view argument, std::string& base, std::string* error);

}  // namespace tarvona
