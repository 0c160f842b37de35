#include "association/image_covariance.h"

#include "run/run_settings.h"
#include "matrix/matrix.h"

namespace tarvona {

// The products with the diagonal S2 are full matrix products, and every
// step goes through the matrix engine in this order, so that the results
// keep the same bits as the plain matrix formulas.
void compute_image_covariance() {
  const matrix correlations = matrix::from_file(result_file("cor"));
  const int p = correlations.nrows();
  const matrix inverse = correlations.inverse();
  matrix s2(p, p, 0.0);
  for (int i = 0; i < p; ++i) s2.val(i, i) = 1.0 / inverse.val(i, i);

  const matrix twice_s2 = s2 * 2.0;
  const matrix scaled_inverse = (s2 * inverse) * s2;
  const matrix image_covariance = (correlations + scaled_inverse) - twice_s2;
  image_covariance.write_file(result_file("cov"));

  matrix image_weights = matrix::identity("I", p) - inverse * s2;
  image_weights.copyrlfrl(correlations, -1);
  image_weights.write_file(result_file("mod"));
}

}  // namespace tarvona
