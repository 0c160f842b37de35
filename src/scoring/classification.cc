#include "scoring/classification.h"

namespace tarvona {

void classify_observations() {}

}  // namespace tarvona
