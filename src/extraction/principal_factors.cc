#include "extraction/principal_factors.h"

namespace tarvona {

void extract_principal_factors() {}

}  // namespace tarvona
