/*
 * Replaces the diagonal of a correlation matrix in place with prior communality estimates.
 */
#include "extraction/communality_priors.h"

#include <cmath>

namespace tarvona {

void prior_max_correlation(matrix& reduced) {
  int n = reduced.nrows();
  for (int i = 0; i < n; ++i) {
    double largest = 0.0;
    for (int j = 0; j < n; ++j) {
      if (j != i && std::fabs(reduced.at(i, j)) > largest) largest = std::fabs(reduced.at(i, j));
    }
    reduced.at(i, i) = largest;
  }
}

void prior_smc(matrix& reduced) {
  matrix inverse = reduced.inverse();
  // For example, an inverse diagonal of 4 gives 1 - 1/4 = 0.75.
  for (int i = 0; i < reduced.nrows(); ++i) reduced.at(i, i) = 1.0 - 1.0 / inverse.at(i, i);
}

}  // namespace tarvona
