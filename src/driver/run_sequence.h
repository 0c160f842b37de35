// The run sequence: one analysis from the command line to the report.
#pragma once

namespace tarvona {

/// Runs one analysis with the platform's argument list; returns the exit code
/// (0 after a complete run, 1 after a fatal error). Never throws.
int run_tarvona(int argc, char** argv);

}  // namespace tarvona
