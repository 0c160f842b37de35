#include "scoring/scoring_weights.h"

#include <cmath>
#include <memory>
#include <string>

#include "run/console.h"
#include "run/fatal_error.h"
#include "run/run_settings.h"
#include "matrix/matrix.h"
#include "matrix/observation_cache.h"
#include "scoring/factor_scores.h"

namespace tarvona {

namespace {

// The m x m diagonal matrix of 1/lambda (power 1) or 1/(lambda*lambda)
// (power 2) from the first row of .uel. A retained eigenvalue of zero (only
// possible with -N, which lowers the minimum to 0), or one so small that its
// reciprocal overflows, would give infinite weights, and the products would
// spread NaN into every other factor: the run stops instead.
matrix inverse_eigenvalues(const matrix& eigenvalues, const matrix& loadings, int power) {
  int m = loadings.ncols();
  matrix d(m, m);
  for (int i = 0; i < m; ++i) {
    double lambda = eigenvalues.val(0, i);
    double divisor = power == 1 ? lambda : lambda * lambda;
    double reciprocal = 1.0 / divisor;
    if (!std::isfinite(reciprocal)) fatal_error("Score: zero eigenvalue", loadings.getcollab(i));
    d.at(i, i) = reciprocal;
  }
  return d;
}

// The products below are evaluated left to right exactly as written:
// results must stay bit-identical, so none is regrouped.

}  // namespace

void weights_p() {
  bool rotate = settings().rotate;
  matrix a = matrix::from_file(result_file("uev"));
  matrix eigenvalues = matrix::from_file(result_file("uel"));
  matrix d = inverse_eigenvalues(eigenvalues, a, 1);
  matrix d_squared = rotate ? inverse_eigenvalues(eigenvalues, a, 2) : matrix(0, 0);
  matrix w = a * d;
  w.copyclfcl(a, -1);
  w.write_file(result_file("uwt"));
  if (!rotate) return;
  matrix b = matrix::from_file(result_file("rev"));
  w = ((a * d_squared) * a.transpose()) * b;
  w.write_file(result_file("rwt"));
}

void weights_i() {
  bool rotate = settings().rotate;
  matrix a = matrix::from_file(result_file("uev"));
  matrix image_weights = matrix::from_file(result_file("mod"));
  matrix eigenvalues = matrix::from_file(result_file("uel"));
  matrix d = inverse_eigenvalues(eigenvalues, a, 1);
  matrix d_squared = rotate ? inverse_eigenvalues(eigenvalues, a, 2) : matrix(0, 0);
  matrix w = (image_weights * a) * d;
  w.copyclfcl(a, -1);
  w.write_file(result_file("uwt"));
  if (!rotate) return;
  matrix b = matrix::from_file(result_file("rev"));
  w = (((image_weights * a) * d_squared) * a.transpose()) * b;
  w.write_file(result_file("rwt"));
}

void weights_f() {
  matrix correlations = matrix::from_file(result_file("cor"));
  matrix inverse = correlations.inverse();
  matrix a = matrix::from_file(result_file("uev"));
  matrix w = (a.transpose() * inverse).transpose();
  w.copyclfcl(a, -1);
  w.copyrlfrl(a, -1);
  w.write_file(result_file("uwt"));
  if (!settings().rotate) return;
  matrix b = matrix::from_file(result_file("rev"));
  w = (b.transpose() * inverse).transpose();
  w.copyclfcl(b, -1);
  w.copyrlfrl(b, -1);
  w.write_file(result_file("rwt"));
}

void score_factors() {
  switch (settings().analysis_type) {
    case 'P':
      weights_p();
      break;
    case 'I':
      weights_i();
      break;
    case 'F':
      weights_f();
      break;
    default:
      break;
  }
  // After a rotation one pass over the raw data scores both solutions; the
  // rotated file still appears only after the unrotated line is printed, as
  // if a second pass wrote it.
  std::unique_ptr<rotated_scores> rotated;
  if (settings().rotate) {
    rotated = factor_scores_with_rotated();
  } else {
    factor_scores('u');
  }
  con() << "Unrotated factor scores calculated.";
  con().end_line();
  if (!settings().rotate) {
    the_observation_cache().drop();
    return;
  }
  if (rotated) {
    rotated->publish();
  } else {
    factor_scores('r');
  }
  con() << "Rotated factor scores calculated.";
  con().end_line();
  the_observation_cache().drop();
}

}  // namespace tarvona
