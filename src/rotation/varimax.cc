#include "rotation/varimax.h"

namespace tarvona {

void rotate_varimax() {}

}  // namespace tarvona
