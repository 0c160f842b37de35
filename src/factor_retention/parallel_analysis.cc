/*
 * Runs the simulated iterations of parallel analysis and reduces them to one quantile per
 * eigenvalue position. simulate_eigenvalues hands out iteration numbers from a shared atomic
 * counter to the worker shares. run_iteration writes each iteration's eigenvalues into its own
 * slice of the preallocated vectors, so no two threads touch the same element. position_quantiles
 * then gathers each position across the iterations and takes its sample_quantile.
 */
#include "factor_retention/parallel_analysis.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "factor_retention/correlation_eigenvalues.h"
#include "factor_retention/random_stream.h"
#include "run/worker_threads.h"

namespace tarvona {

namespace {

// One iteration: its correlation matrix and the eigenvalues asked for.
void run_iteration(const parallel_settings& settings, simulation_method method, int iteration,
                   simulated_eigenvalues& out) {
  random_stream stream(settings.seed, static_cast<std::uint64_t>(iteration));
  const Eigen::MatrixXd r = simulated_correlation(stream, settings.observations, settings.variables, method);
  // Iteration 3 with 10 variables writes elements 30 to 39.
  const std::size_t at = static_cast<std::size_t>(iteration) * static_cast<std::size_t>(settings.variables);
  const Eigen::VectorXd components = descending_eigenvalues(r);
  std::copy(components.data(), components.data() + components.size(),
            out.components.begin() + static_cast<std::ptrdiff_t>(at));
  if (!settings.factors) return;
  Eigen::VectorXd smc;
  // A simulated R of n > p normal observations is positive definite with
  // probability 1; should one not be, its own diagonal stands in.
  if (!squared_multiple_correlations(r, smc)) smc = Eigen::VectorXd::Ones(r.rows());
  const Eigen::VectorXd factors = descending_eigenvalues(with_diagonal(r, smc));
  std::copy(factors.data(), factors.data() + factors.size(),
            out.factors.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

simulated_eigenvalues simulate_eigenvalues(const parallel_settings& settings, simulation_method method) {
  simulated_eigenvalues out;
  const std::size_t size =
      static_cast<std::size_t>(settings.iterations) * static_cast<std::size_t>(settings.variables);
  out.components.resize(size);
  // Sized before any thread starts, so the workers only assign into existing elements.
  if (settings.factors) out.factors.resize(size);
  std::atomic<int> next{0};
  auto work = [&] {
    // Each next++ returns a number no other thread gets, so every iteration runs exactly once,
    // whichever thread takes it.
    for (int iteration = next++; iteration < settings.iterations; iteration = next++)
      run_iteration(settings, method, iteration, out);
  };
  // No more shares than iterations, and at least one even for zero iterations.
  const int threads = std::clamp(settings.threads, 1, std::max(1, settings.iterations));
  run_shares(threads, [&](int) { work(); });
  return out;
}

double sample_quantile(std::vector<double>& values, double q) {
  std::sort(values.begin(), values.end());
  const double h = static_cast<double>(values.size() - 1) * q;
  // With N = 1000 and q = 0.95, h = 949.05, so the result is x[949] plus 0.05 of the gap to
  // x[950].
  const double below = std::floor(h);
  const std::size_t at = static_cast<std::size_t>(below);
  if (at + 1 >= values.size()) return values.back();
  return values[at] + (h - below) * (values[at + 1] - values[at]);
}

Eigen::VectorXd position_quantiles(const std::vector<double>& eigenvalues, int variables, double q) {
  const std::size_t p = static_cast<std::size_t>(variables);
  const std::size_t iterations = eigenvalues.size() / p;
  Eigen::VectorXd quantiles(variables);
  std::vector<double> column(iterations);
  for (std::size_t k = 0; k < p; ++k) {
    // Position k of every iteration: the k-th largest eigenvalue of each simulated matrix. The
    // buffer is reused and sorted again for each k.
    for (std::size_t i = 0; i < iterations; ++i) column[i] = eigenvalues[i * p + k];
    quantiles(static_cast<Eigen::Index>(k)) = sample_quantile(column, q);
  }
  return quantiles;
}

parallel_result parallel_analysis(const parallel_settings& settings) {
  parallel_result result;
  // The method depends on n and p alone and is stored with the result.
  result.method = wishart_applies(settings.observations, settings.variables) ? simulation_method::wishart
                                                                             : simulation_method::plain;
  const simulated_eigenvalues simulated = simulate_eigenvalues(settings, result.method);
  result.components = position_quantiles(simulated.components, settings.variables, settings.quantile);
  if (settings.factors)
    result.factors = position_quantiles(simulated.factors, settings.variables, settings.quantile);
  return result;
}

}  // namespace tarvona
