// The user's guide shows each companion's output as it is: every block
// between the markers
//   <!-- tarvona-NAME output: args="survey ..." -->
//   ```text ... ```
//   <!-- end of tarvona-NAME output -->
// is run again on the bundled survey, and with TARVONA_UPDATE_DOCS=1 in the
// environment the guide is rewritten with what the runs print instead.
#pragma once

#include <functional>
#include <string>

#include "support/e2e.h"

namespace tarvona::testing {

/// Runs `binary` (the companion tarvona-`name`) with the arguments of each of
/// its blocks in docs/guide.md, in a fresh directory holding SURVEY.dat and
/// whatever `prepare` adds, and expects the block to show the run's output.
/// `rewrite_command` is what the failure message tells the reader to run.
void expect_guide_shows(const std::string& name, const std::string& binary, const std::string& rewrite_command,
                        const std::function<void(const temp_dir&)>& prepare = {});

}  // namespace tarvona::testing
