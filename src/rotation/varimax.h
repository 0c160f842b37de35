// Varimax rotation with Kaiser normalisation.
#pragma once

namespace tarvona {

/// Stage entry: rotates the unrotated pattern (.uev) by varimax.
void rotate_varimax();

}  // namespace tarvona
