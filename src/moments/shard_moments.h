// One shard of a data set, read into its partial moments: a matrix file (the
// numbers of observations and variables, the variables' labels, then each
// observation's label and values) streamed through the program's token
// reader and number conversion, so that its values are the ones the program
// would read from the same text.
#pragma once

#include <string>

#include "association/partial_moments.h"

namespace tarvona {

/// The partial moments of the shard in `file_name`; any number of
/// observations, none too. Throws partial_moments_error with a message that
/// names the file and what is wrong with it.
partial_moments read_shard(const std::string& file_name);

}  // namespace tarvona
