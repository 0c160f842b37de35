/*
 * Writes the transpose of the data matrix to qdata.dat, and later stages read that file.
 */
#include "driver/q_type.h"

#include "run/run_settings.h"
#include "matrix/matrix.h"

namespace tarvona {

void make_q_data() {
  matrix data = matrix::from_file(result_file("dat"));
  data.transpose().write_file("qdata.dat");
  settings().base_name = "qdata";
}

}  // namespace tarvona
