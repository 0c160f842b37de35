// The command line of tarvona-scales, in GNU manner: the data set, where the
// items come from (--keys or --from), long options, --help (the manual in
// brief) and --version.
#pragma once

#include <iosfwd>

#include "scales/scales_analysis.h"

namespace tarvona {

/// Fills `options` from the arguments. Returns -1 when the run is to go
/// ahead; otherwise the exit code: 0 after --help or --version (printed on
/// `out`), 2 after a usage error (one line and a hint to --help on `err`).
int parse_scales_command_line(int argc, const char* const* argv, scales_options& options, std::ostream& out,
                              std::ostream& err);

}  // namespace tarvona
