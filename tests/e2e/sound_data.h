// A small, sound raw data file (8 observations x 4 variables, CR LF line
// ends) that the reliability tests damage, replace or run as it is.
#pragma once

#include <string>

namespace tarvona::testing {

inline const std::string sound_data =
    "8 4 \r\nA B C D \r\n"
    "OBS1 3 4 2 5 \r\nOBS2 5 5 4 3 \r\nOBS3 2 3 3 4 \r\nOBS4 4 5 1 2 \r\n"
    "OBS5 1 2 2 5 \r\nOBS6 5 4 5 1 \r\nOBS7 3 2 4 3 \r\nOBS8 4 3 3 4 \r\n";

}  // namespace tarvona::testing
