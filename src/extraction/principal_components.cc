#include "extraction/principal_components.h"

namespace tarvona {

void extract_components() {}

}  // namespace tarvona
