// The clock lines of the analysis log.
#pragma once

#include <ctime>
#include <string>

namespace tarvona {

/// Local date and time as "Wed Jan 02 09:05:07 2002": English names and a
/// zero-padded day, unlike asctime; empty when the time cannot be converted.
std::string format_local_time(std::time_t when);

}  // namespace tarvona
