// Probes of the raw data file's header: the run needs the size of the data set
// before any stage reads it.
#pragma once

namespace tarvona {

/// The first header number of base_name + ".dat" (the observations).
int count_observations();
/// The second header number of base_name + ".dat" (the variables).
int count_variables();

}  // namespace tarvona
