// Q-type factoring: the data set is turned on its side so that the
// observations become the variables of the analysis.
#pragma once

namespace tarvona {

/// Writes the transpose of base_name + ".dat" to "qdata.dat" and switches
/// base_name to "qdata".
void make_q_data();

}  // namespace tarvona
