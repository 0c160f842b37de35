// Report assembly: the sections in their order and the scree plot page.
#pragma once

namespace tarvona {

/// Prints the report of the selected result files, then the final form feed.
void print_report();

}  // namespace tarvona
