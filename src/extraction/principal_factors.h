// Iterated principal factors with prior communality estimates and Heywood handling.
#pragma once

namespace tarvona {

/// Stage entry for analysis type F.
void extract_principal_factors();

}  // namespace tarvona
