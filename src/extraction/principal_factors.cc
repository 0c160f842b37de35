#include "extraction/principal_factors.h"

#include <cmath>

#include "run/console.h"
#include "run/fatal_error.h"
#include "run/run_settings.h"
#include "extraction/communality_priors.h"
#include "extraction/factor_retention.h"
#include "extraction/unrotated_solution.h"

namespace tarvona {

namespace {

constexpr double convergence_tolerance = 0.00001;

// Sum of squared loadings of variable i on the first k factors, in factor order.
double communality(const matrix& loadings, int i, int k) {
  double sum = 0.0;
  for (int j = 0; j < k; ++j) sum += loadings.at(i, j) * loadings.at(i, j);
  return sum;
}

// A communality above 1.0 is reset with a warning when allowed, fatal otherwise.
void check_heywood(matrix& communalities, int i) {
  if (!(communalities.at(0, i) > 1.0)) return;
  const std::string& name = communalities.getcollab(i);
  if (!settings().allow_heywood) fatal_error("Extract: Communality > 1.0, variable", name);
  console& out = con();
  out.set_precision(4);
  out << "Warning, communality > 1.0, variable " << name << ", " << communalities.at(0, i)
      << ", reset to 1.0";
  out.end_line();
  communalities.at(0, i) = 1.0;
}

}  // namespace

void extract_principal_factors() {
  run_settings& run = settings();
  matrix correlations = read_association_matrix(result_file("cor"));
  int n = correlations.nrows();

  matrix reduced = correlations;
  matrix communalities(1, n, 0.0);
  communalities.copyclfrl(correlations, -1);
  if (run.prior_estimate == 'C') prior_max_correlation(reduced);
  if (run.prior_estimate == 'S') prior_smc(reduced);
  for (int i = 0; i < n; ++i) communalities.at(0, i) = reduced.at(i, i);
  communalities.write_file(result_file("ice"));

  factor_solution solution = decompose(reduced, correlations);
  solution.eigenvalues.write_file(result_file("iev"));
  if (run.max_factors == -1) run.max_factors = n;
  retain_factors(solution.eigenvalues, run.max_factors);
  for (int i = 0; i < n; ++i) {
    communalities.at(0, i) = communality(solution.loadings, i, run.max_factors);
    check_heywood(communalities, i);
  }

  int iterations = 0;
  double change = 1.0;
  while (iterations < run.max_iterations && change > convergence_tolerance) {
    reduced = correlations;
    for (int i = 0; i < n; ++i) reduced.at(i, i) = communalities.at(0, i);
    solution = decompose(reduced, correlations);
    retain_factors(solution.eigenvalues, run.max_factors);
    change = 0.0;
    for (int i = 0; i < n; ++i) {
      double estimate = communality(solution.loadings, i, run.max_factors);
      double difference = std::fabs(estimate - communalities.at(0, i));
      if (difference > change) change = difference;
      communalities.at(0, i) = estimate;
      check_heywood(communalities, i);
    }
    ++iterations;
  }

  communalities.write_file(result_file("fce"));
  double total = 0.0;
  for (int i = 0; i < n; ++i) total += communalities.at(0, i);

  // Decided by the measure, not the count, so a run that settles on exactly
  // the last allowed iteration is reported as converged. With no iteration
  // the measure still holds its start value and the run did not converge.
  console& out = con();
  if (change <= convergence_tolerance) {
    out << "Iterative communality estimation converged after " << iterations << " iterations.";
  } else {
    out << "Iterative communality estimation did not converge at " << iterations << " iterations";
  }
  out.end_line();

  write_unrotated_solution(solution, total, 3);
}

}  // namespace tarvona
