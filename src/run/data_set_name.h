// The data set an argument names, named as tarvona names it: the argument
// upper-cased and cut at its first dot, so that "survey", "Survey.dat" and
// "SURVEY" all name SURVEY.dat in the current directory. The program and
// every companion name data sets this way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvona {

/// Names live in 200-byte fields; a data set's name also needs room for the
/// four-byte extensions of its files.
constexpr std::size_t max_name_size = 199;
constexpr std::size_t max_data_set_name_size = max_name_size - 4;

/// The base name ("SURVEY") of the data set `argument` names.
std::string data_set_base_name(std::string_view argument);

/// The name of the data set's raw data file: data_set_base_name + ".dat".
std::string data_file_name(const std::string& data_set);

/// data_set_base_name, or false with *error set when tarvona could not be
/// run on it (an empty name, one that tarvona would take for an option or a
/// redirection, a name with a directory, or one longer than tarvona accepts).
bool data_set_base_name(std::string_view argument, std::string& base, std::string* error);

}  // namespace tarvona
