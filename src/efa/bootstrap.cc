/*
 * Bootstraps an exploratory factor analysis. run_replicate resamples the observations for one
 * index, rebuilds the correlations, refits and rotates, aligns the result to the whole-sample
 * pattern, and records one outcome with its estimates. bootstrap_solution runs every index through
 * run_replicates, counts the outcomes, and passes the kept replicates in order to summarise_matrix
 * for loadings, phi and communalities. It then summarises each fit index over the replicates where
 * that index is defined. check_bootstrap_options refuses option sets a bootstrap cannot use.
 */
#include "efa/bootstrap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>

#include "data_set/data_table.h"
#include "factor_retention/bootstrap_draws.h"
#include "efa/efa_error.h"
#include "factor_rotation/target_matching.h"
#include "polychoric/polychoric_matrix.h"

namespace tarvona {

namespace {

// Each replicate ends in one outcome; only kept ones enter the summaries, and the other three are
// just counted.
enum class outcome { kept, not_converged, not_aligned, failed };

// The fit indices summarised, in the order of the output.
constexpr std::array<const char*, 6> index_names = {"chi_square", "rmsea", "tli", "cfi", "rmsr", "bic"};

struct replicate {
  // The default is failed, so an early return (a constant item, or a matrix that is not positive
  // definite) counts as failed.
  outcome result = outcome::failed;
  Eigen::MatrixXd pattern;
  Eigen::MatrixXd phi;
  Eigen::VectorXd communalities;
  // Indexed like index_names. An empty or non-finite entry drops that index for this replicate
  // only.
  std::array<std::optional<double>, index_names.size()> fit;
};

// Observations drawn with replacement by the replicate's own stream.
std::vector<double> resampled(const std::vector<double>& values, long long n, int p, std::uint64_t seed,
                              int index) {
  // The rows depend only on the seed and the index, so replicate b draws the same rows on any
  // thread.
  const std::vector<long long> rows = bootstrap_rows(seed, static_cast<std::uint64_t>(index), n);
  std::vector<double> drawn(values.size());
  for (long long i = 0; i < n; ++i)
    std::copy_n(values.begin() + rows[static_cast<std::size_t>(i)] * p, p, drawn.begin() + i * p);
  return drawn;
}

// The correlations of the drawn observations as the whole sample's were
// made; false when an item is constant in the draw.
bool replicate_correlations(const std::vector<double>& drawn, long long n, const efa_results& results,
                            const efa_options& options, Eigen::MatrixXd& r) {
  const std::vector<std::string>& names = results.input.names;
  const int p = static_cast<int>(names.size());
  // A constant item is not checked here; if polychoric_correlations throws, run_replicate counts
  // the replicate as failed.
  if (options.polychoric) {
    const polychoric_result polychoric = polychoric_correlations(drawn.data(), n, p, p, 1, names, 1);
    r.resize(p, p);
    for (int j = 0; j < p; ++j)
      for (int k = 0; k < p; ++k) r(j, k) = polychoric.matrix[static_cast<std::size_t>(j * p + k)];
    return true;
  }
  data_in_memory data;
  data.values = drawn.data();
  data.observations = n;
  data.variables = p;
  data.row_stride = p;
  data.labels = names;
  data_request request;
  request.threads = 1;
  data_table table = read_data_in_memory(data, request);
  // A zero standard deviation rejects the replicate, just as input_from_table refuses a constant
  // variable in the whole sample.
  for (double deviation : table.standard_deviations)
    if (deviation == 0.0) return false;
  r = std::move(table.correlations);
  return true;
}

replicate run_replicate(const std::vector<double>& values, const efa_results& results,
                        const efa_options& options, int index) {
  replicate out;
  const long long n = results.input.observations;
  const int p = static_cast<int>(results.input.names.size());
  try {
    const std::vector<double> drawn = resampled(values, n, p, options.rotation.seed, index);
    Eigen::MatrixXd r;
    if (!replicate_correlations(drawn, n, results, options, r)) return out;
    // A Cholesky failure means the matrix is not positive definite, and the replicate stays
    // failed.
    Eigen::LLT<Eigen::MatrixXd> cholesky(r);
    if (cholesky.info() != Eigen::Success) return out;
    const factor_fit fit = fit_factors(r, results.factors, options.method);
    rotation_result rotation = rotate_loadings(fit.loadings, options.rotation);
    // Both the fit and the rotation must converge; either one failing gives not_converged.
    if (!fit.converged || !rotation.converged) {
      out.result = outcome::not_converged;
      return out;
    }
    // match_to_target takes the rotation by reference before its pattern is used below. A
    // replicate it cannot match is left out as not_aligned.
    if (!match_to_target(rotation, results.rotation.pattern)) {
      out.result = outcome::not_aligned;
      return out;
    }
    const fit_statistics statistics =
        compute_fit_statistics(r, rotation.pattern, rotation.phi, static_cast<int>(n));
    out.fit = {statistics.chi_square, statistics.rmsea, statistics.tli,
               statistics.cfi,        statistics.rmsr,  statistics.bic};
    // The communalities are the diagonal of pattern * phi * pattern', and must be computed before
    // the two matrices are moved out.
    out.communalities = (rotation.pattern * rotation.phi * rotation.pattern.transpose()).diagonal();
    out.pattern = std::move(rotation.pattern);
    out.phi = std::move(rotation.phi);
    out.result = outcome::kept;
  } catch (const std::exception&) {
    // A replicate the analysis refuses (a polychoric table it cannot use,
    // say) is counted as failed; nothing may escape a worker thread.
    out.result = outcome::failed;
  }
  return out;
}

// The entry function picks one number from a replicate at (i, j), so one routine serves the
// pattern, phi, and the communalities (one column).
template <typename entry_type>
matrix_intervals summarise_matrix(const std::vector<const replicate*>& kept, Eigen::Index rows,
                                  Eigen::Index columns, double level, const entry_type& entry) {
  matrix_intervals out;
  // Every cell starts as NaN, and fewer than 2 kept replicates leave it that way.
  out.lower = Eigen::MatrixXd::Constant(rows, columns, std::nan(""));
  out.upper = out.lower;
  out.standard_errors = out.lower;
  if (kept.size() < 2) return out;
  std::vector<double> values(kept.size());
  for (Eigen::Index i = 0; i < rows; ++i) {
    for (Eigen::Index j = 0; j < columns; ++j) {
      // Values are gathered in replicate order, so the percentiles do not depend on the thread
      // count.
      for (std::size_t b = 0; b < kept.size(); ++b) values[b] = entry(*kept[b], i, j);
      const percentile_summary s = summarise_replicates(values, level);
      out.lower(i, j) = s.lower;
      out.upper(i, j) = s.upper;
      out.standard_errors(i, j) = s.standard_error;
    }
  }
  return out;
}

}  // namespace

void check_bootstrap_options(const efa_options& options) {
  if (const std::string error = bootstrap_settings_error(options.bootstrap, options.level); !error.empty())
    throw efa_error(error);
  // A correlations file gives no observations to draw from.
  if (options.bootstrap && !options.correlations_file.empty())
    throw efa_error("a bootstrap draws from the data set's observations; --correlations gives none");
}

solution_intervals bootstrap_solution(const std::vector<double>& values, const efa_results& results,
                                      const efa_options& options) {
  // With no count given, no replicates run and every interval stays NaN.
  const int count = options.bootstrap.value_or(0);
  const std::vector<replicate> replicates = run_replicates<replicate>(
      count, options.threads, [&](int b) { return run_replicate(values, results, options, b); });

  solution_intervals out;
  out.level = options.level;
  out.method = "percentile bootstrap";
  out.replicates = count;
  std::vector<const replicate*> kept;
  for (const replicate& one : replicates) {
    switch (one.result) {
      case outcome::kept:
        kept.push_back(&one);
        break;
      case outcome::not_converged:
        ++out.not_converged;
        break;
      case outcome::not_aligned:
        ++out.not_aligned;
        break;
      case outcome::failed:
        ++out.failed;
        break;
    }
  }
  // The counts of the three other outcomes add up to this, so the replicate count minus left_out
  // equals kept.size().
  out.left_out = out.not_converged + out.not_aligned + out.failed;
  const Eigen::Index p = results.rotation.pattern.rows();
  const Eigen::Index k = results.rotation.pattern.cols();
  out.loadings = summarise_matrix(kept, p, k, options.level,
                                  [](const replicate& one, Eigen::Index i, Eigen::Index j) { return one.pattern(i, j); });
  out.phi = summarise_matrix(kept, k, k, options.level,
                             [](const replicate& one, Eigen::Index i, Eigen::Index j) { return one.phi(i, j); });
  out.communalities = summarise_matrix(
      kept, p, 1, options.level, [](const replicate& one, Eigen::Index i, Eigen::Index) { return one.communalities(i); });
  for (std::size_t index = 0; index < index_names.size(); ++index) {
    index_interval interval;
    interval.name = index_names[index];
    std::vector<double> defined;
    for (const replicate* one : kept)
      if (one->fit[index] && std::isfinite(*one->fit[index])) defined.push_back(*one->fit[index]);
    if (defined.size() >= 2) {
      const percentile_summary s = summarise_replicates(defined, options.level);
      interval.lower = s.lower;
      interval.upper = s.upper;
      interval.standard_error = s.standard_error;
    }
    out.fit.push_back(interval);
  }
  return out;
}

}  // namespace tarvona
