/*
 * Runs a single unrotated decomposition of the correlation or covariance matrix and keeps factors
 * by eigenvalue.
 */
#include "extraction/principal_components.h"

#include "run/run_settings.h"
#include "extraction/factor_retention.h"
#include "extraction/unrotated_solution.h"

namespace tarvona {

void extract_components() {
  run_settings& run = settings();
  // Type P reads the .cor file and every other type reads .cov.
  matrix association = read_association_matrix(result_file(run.analysis_type == 'P' ? "cor" : "cov"));
  // The trace is taken first because decompose overwrites the diagonal with eigenvalues.
  double trace = association.trace();
  factor_solution solution = decompose(association, association);
  // A limit of -1 means no cap, so every factor may be kept.
  if (run.max_factors == -1) run.max_factors = solution.eigenvalues.ncols();
  retain_factors(solution.eigenvalues, run.max_factors);
  write_unrotated_solution(solution, trace, 2);
}

}  // namespace tarvona
