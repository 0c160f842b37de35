#include "driver/run_sequence.h"

#include "driver/console.h"
#include "driver/fatal_error.h"

namespace tarvona {

int run_tarvona(int, char**) {
  try {
    fatal_error("Initialization: no data file specified", "");
  } catch (const run_ended& ended) {
    con().finish();
    return ended.exit_code;
  }
}

}  // namespace tarvona
