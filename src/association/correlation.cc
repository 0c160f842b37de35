#include "association/correlation.h"

namespace tarvona {

void build_association_matrices() {}
void compute_correlations() {}

}  // namespace tarvona
