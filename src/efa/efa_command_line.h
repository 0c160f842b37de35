// The command line of tarvona-efa, in GNU manner: the data set, long
// options (with -n and -o), --help (the manual in brief) and --version.
#pragma once

#include <iosfwd>

#include "efa/efa_analysis.h"

namespace tarvona {

/// Fills `options` from the arguments. Returns -1 when the analysis is to
/// run; otherwise the exit code: 0 after --help or --version (printed on
/// `out`), 2 after a usage error (one line and a hint to --help on `err`).
int parse_efa_command_line(int argc, const char* const* argv, efa_options& options, std::ostream& out,
                           std::ostream& err);

}  // namespace tarvona
