/*
 * Validates the options and loadings, then dispatches on the criterion. "none" keeps the loadings,
 * with phi and the transformation as identities. "promax" goes to its own routine. Every other
 * criterion runs through the orthogonal or oblique gradient projection engine from one or more
 * starts, and the start with the lowest criterion value is kept. When Kaiser normalisation is on,
 * rows are divided by their lengths before rotation and the pattern's rows are multiplied back
 * after. Every path ends with align_factors.
 */
#include "factor_rotation/rotation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "factor_rotation/criterion_by_name.h"
#include "factor_rotation/kaiser_normalization.h"
#include "factor_rotation/oblique_gradient_projection.h"
#include "factor_rotation/ordered_products.h"
#include "factor_rotation/orthogonal_gradient_projection.h"
#include "factor_rotation/promax_rotation.h"
#include "factor_rotation/random_orthogonal_start.h"
#include "text/number_text.h"

namespace tarvona {

namespace {

// Formats a rejected option value for an error message, using format_general with 6.
std::string number(double value) { return std::string(format_general(value, 6).view()); }

// Each check throws std::invalid_argument naming the option and the value given; the first check
// that fails decides the message.
void check_options(const Eigen::MatrixXd& loadings, const rotation_options& options) {
  const std::vector<std::string>& names = rotation_names();
  if (std::find(names.begin(), names.end(), options.criterion) == names.end()) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    throw std::invalid_argument("unknown rotation \"" + options.criterion + "\" (the rotations are " + list + ")");
  }
  if (options.max_iterations < 1) {
    throw std::invalid_argument("--max-iterations must be at least 1 (got " +
                                std::to_string(options.max_iterations) + ")");
  }
  if (options.starts < 1) {
    throw std::invalid_argument("--starts must be at least 1 (got " + std::to_string(options.starts) + ")");
  }
  // The range tarvona-efa's --gamma takes, so the two never disagree.
  if (!(options.gamma >= -1000.0 && options.gamma <= 1.0))
    throw std::invalid_argument("--gamma must be a number from -1000 to 1 (got " + number(options.gamma) + ")");
  // Written as !(x > 0) so that NaN fails too; std::isfinite then rejects positive infinity.
  if (!(options.epsilon > 0.0) || !std::isfinite(options.epsilon)) {
    throw std::invalid_argument("--epsilon must be a positive number (got " + number(options.epsilon) + ")");
  }
  // The negated comparison makes NaN fail, as for epsilon.
  if (!(options.kappa >= 1.0) || !std::isfinite(options.kappa)) {
    throw std::invalid_argument("--kappa must be a number of at least 1 (got " + number(options.kappa) + ")");
  }
  if (loadings.rows() == 0 || loadings.cols() == 0) {
    throw std::invalid_argument("no loadings to rotate (" + std::to_string(loadings.rows()) + " variables, " +
                                std::to_string(loadings.cols()) + " factors)");
  }
  if (loadings.cols() > loadings.rows()) {
    throw std::invalid_argument("cannot rotate " + std::to_string(loadings.cols()) + " factors of " +
                                std::to_string(loadings.rows()) + " variables (more factors than variables)");
  }
  // Every entry is checked, so the message names the first non-finite loading by its 1-based
  // variable and factor.
  for (Eigen::Index i = 0; i < loadings.rows(); ++i) {
    for (Eigen::Index j = 0; j < loadings.cols(); ++j) {
      if (!std::isfinite(loadings(i, j))) {
        throw std::invalid_argument("the loading of variable " + std::to_string(i + 1) + " on factor " +
                                    std::to_string(j + 1) + " is not a finite number");
      }
    }
  }
}

// Two starts reached the same minimum when their criteria agree this closely
// (the engines stop within about the square of their gradient tolerance).
bool same_minimum(double value, double lowest) {
  // The tolerance is relative above magnitude 1: lowest = -0.2 allows a difference of 1e-6, and
  // lowest = -5000 allows 5e-3.
  return std::fabs(value - lowest) <= 1e-6 * std::max(1.0, std::fabs(lowest));
}

rotation_result gradient_projection_rotation(const Eigen::MatrixXd& loadings, const rotation_options& options,
                                             bool normalize) {
  const bool oblique = is_oblique_rotation(options.criterion);
  const Eigen::Index k = loadings.cols();
  const Eigen::VectorXd lengths = normalize ? row_lengths(loadings) : Eigen::VectorXd::Ones(loadings.rows());
  const Eigen::MatrixXd scaled = divide_rows(loadings, lengths);
  const rotation_criterion criterion = criterion_by_name(options);

  std::vector<gradient_projection_solution> solutions;
  std::size_t best = 0;
  // Start 0 is the identity, so starts = 1 runs one deterministic rotation; later starts are
  // random orthogonal matrices drawn from the seed.
  for (int start = 0; start < options.starts; ++start) {
    const Eigen::MatrixXd from = start == 0 ? Eigen::MatrixXd::Identity(k, k)
                                            : random_orthogonal_start(static_cast<int>(k), options.seed, start);
    solutions.push_back(oblique ? oblique_gradient_projection(scaled, from, criterion, options.max_iterations)
                                : orthogonal_gradient_projection(scaled, from, criterion, options.max_iterations));
    // Strict less-than keeps the earliest of equal values, so a tie goes to the identity start.
    if (solutions.back().value < solutions[best].value) best = solutions.size() - 1;
  }
  const gradient_projection_solution& kept = solutions[best];

  rotation_result result;
  result.orthogonal = !oblique;
  result.normalized = normalize;
  result.pattern = multiply_rows(kept.loadings, lengths);
  result.transformation = kept.transformation;
  // An oblique solution's factor correlations are T'T; orthogonal factors are uncorrelated.
  result.phi = oblique ? Eigen::MatrixXd(kept.transformation.transpose().lazyProduct(kept.transformation))
                       : Eigen::MatrixXd::Identity(k, k);
  result.structure = ordered_product(result.pattern, result.phi);
  result.criterion_value = kept.value;
  result.iterations = kept.iterations;
  result.converged = kept.converged;
  result.starts = options.starts;
  // Counts the solutions, the kept one included, whose value lies within same_minimum's tolerance
  // of the best, so the count is at least 1.
  result.starts_at_minimum = static_cast<int>(std::count_if(
      solutions.begin(), solutions.end(),
      [&](const gradient_projection_solution& solution) { return same_minimum(solution.value, kept.value); }));
  return result;
}

}  // namespace

const std::vector<std::string>& rotation_names() {
  static const std::vector<std::string> names{"none",    "varimax",   "quartimax", "equamax",  "geominT", "bentlerT",
                                              "oblimin", "quartimin", "geominQ",   "bentlerQ", "promax"};
  return names;
}

bool is_oblique_rotation(std::string_view name) {
  return name == "oblimin" || name == "quartimin" || name == "geominQ" || name == "bentlerQ" || name == "promax";
}

bool normalizes_by_default(std::string_view name) { return name == "varimax" || name == "promax"; }

rotation_result rotate_loadings(const Eigen::MatrixXd& loadings, const rotation_options& options) {
  check_options(loadings, options);
  // An explicit normalize option overrides the criterion's default, which is on only for varimax
  // and promax.
  const bool normalize = options.normalize.value_or(normalizes_by_default(options.criterion));
  rotation_result result;
  if (options.criterion == "none") {
    const Eigen::Index k = loadings.cols();
    result.pattern = loadings;
    result.phi = Eigen::MatrixXd::Identity(k, k);
    result.structure = loadings;
    result.transformation = Eigen::MatrixXd::Identity(k, k);
  } else if (options.criterion == "promax") {
    result = promax_rotation(loadings, options.kappa, normalize, options.max_iterations);
    // promax_rotation leaves normalized at its default, so it is recorded here.
    result.normalized = normalize;
  } else {
    result = gradient_projection_rotation(loadings, options, normalize);
  }
  // Aligns the factors on every path, "none" included.
  align_factors(result);
  return result;
}

}  // namespace tarvona
