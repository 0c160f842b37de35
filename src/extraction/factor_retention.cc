#include "extraction/factor_retention.h"

#include <algorithm>

#include "run/fatal_error.h"
#include "run/run_settings.h"

namespace tarvona {

void retain_factors(const matrix& eigenvalues, int limit) {
  // A limit beyond the row (possible only with a damaged association file)
  // must not read past its end.
  limit = std::min(limit, eigenvalues.ncols());
  double minimum = settings().min_eigenvalue;
  int kept = 0;
  // Written as "not below" so that a NaN ends the count like a small value.
  while (kept < limit && eigenvalues.at(0, kept) >= minimum) ++kept;
  settings().max_factors = kept;
  if (kept < 1) fatal_error("Extract: no factors", "");
}

}  // namespace tarvona
