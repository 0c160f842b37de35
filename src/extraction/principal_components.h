// Principal components and image extraction, with the output steps of the unrotated solution.
#pragma once

namespace tarvona {

/// Stage entry for analysis types P and I.
void extract_components();

}  // namespace tarvona
