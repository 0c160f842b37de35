#include "scoring/classification.h"

#include <cmath>

#include "run/run_settings.h"
#include "matrix/matrix.h"

namespace tarvona {

namespace {

// Class f (+-, 1-based) goes to the first factor whose absolute loading is
// above min_loading while every earlier one is at most secondary_loading.
// Both comparisons are strict in the direction shown: a loading equal to
// the running maximum changes nothing, so of two equal loadings the earlier
// factor wins.
void classify(const matrix& loadings, matrix& classes, int column) {
  const run_settings& run = settings();
  for (int i = 0; i < loadings.nrows(); ++i) {
    double best = 0.0;
    classes.val(i, column) = 0.0;
    for (int j = 0; j < loadings.ncols(); ++j) {
      double loading = loadings.at(i, j);
      double magnitude = std::fabs(loading);
      if (!(magnitude > best)) continue;
      double previous = best;
      best = magnitude;
      if (best > run.min_loading && previous <= run.secondary_loading) {
        classes.val(i, column) = loading < 0.0 ? -(j + 1.0) : j + 1.0;
      }
    }
  }
}

// Turns the signs of a class around when it has more negative than positive
// members, so every class reads mostly positive.
void normalise_signs(matrix& classes, int column, int factors) {
  for (int f = 1; f <= factors; ++f) {
    int negative = 0;
    int positive = 0;
    for (int i = 0; i < classes.nrows(); ++i) {
      double value = classes.at(i, column);
      if (std::abs(static_cast<long long>(value)) != f) continue;
      if (value < 0.0) {
        ++negative;
      } else {
        ++positive;
      }
    }
    if (negative <= positive) continue;
    for (int i = 0; i < classes.nrows(); ++i) {
      double& value = classes.at(i, column);
      if (std::abs(static_cast<long long>(value)) == f) value *= -1.0;
    }
  }
}

}  // namespace

void classify_observations() {
  const run_settings& run = settings();
  matrix unrotated = matrix::from_file(result_file("uev"));
  int columns = run.rotate ? 2 : 1;
  matrix classes(unrotated.nrows(), columns);
  classes.copyrlfrl(unrotated, -1);
  classes.setcollab(0, "URClass");
  if (run.rotate) classes.setcollab(1, "RClass");

  classify(unrotated, classes, 0);
  if (run.rotate) classify(matrix::from_file(result_file("rev")), classes, 1);
  int factors = unrotated.ncols();
  normalise_signs(classes, 0, factors);
  if (run.rotate) normalise_signs(classes, 1, factors);
  classes.write_file(run.membership_name);
}

}  // namespace tarvona
