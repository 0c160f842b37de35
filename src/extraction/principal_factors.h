// Iterated principal factors (analysis type F): the correlation matrix with
// communality estimates on its diagonal is factored again and again, each
// time with the communalities of the previous solution, until they settle.
#pragma once

namespace tarvona {

/// Stage entry for analysis type F.
void extract_principal_factors();

}  // namespace tarvona
