/*
 * Builds a correlation matrix from simulated factor-model data. Loadings are drawn uniformly from
 * [-0.8, 0.8). Each row then gets standard-normal factor scores, and each variable is its loadings
 * times the scores plus 0.6 times its own normal noise. Columns are centred, cross products are
 * summed over the upper triangle, each is divided by the root of the two diagonal sums and
 * mirrored, and the diagonal is set to 1. One engine feeds every draw, so the draw order together
 * with the seed fixes the matrix.
 */
#include "matrix/factor_model_data.h"

#include <cmath>
#include <random>
#include <vector>

namespace tarvona::testing {

namespace {

// Box-Muller gives two normals per pair of uniforms, and spare_ keeps the second one for the next
// call.
class normal_source {
 public:
  explicit normal_source(std::uint64_t seed) : engine_(seed) {}

  double next() {
    // Every second call returns the cached sine half without drawing from the engine.
    if (has_spare_) {
      has_spare_ = false;
      return spare_;
    }
    // Uniforms in (0, 1] from the top 53 bits, so the logarithm is finite.
    double u1 = (static_cast<double>(engine_() >> 11) + 1.0) * 0x1.0p-53;
    // u2 lies in [0, 1), so the angle covers [0, 2π).
    double u2 = static_cast<double>(engine_() >> 11) * 0x1.0p-53;
    double radius = std::sqrt(-2.0 * std::log(u1));
    double angle = 6.283185307179586 * u2;
    spare_ = radius * std::sin(angle);
    has_spare_ = true;
    return radius * std::cos(angle);
  }

  // The top 53 bits scaled by 2^-53 give [0, 1), so the result lies in [low, high).
  double uniform(double low, double high) {
    return low + (high - low) * static_cast<double>(engine_() >> 11) * 0x1.0p-53;
  }

 private:
  std::mt19937_64 engine_;
  double spare_ = 0.0;
  bool has_spare_ = false;
};

}  // namespace

matrix factor_model_correlation(int p, int observations, int factors, std::uint64_t seed) {
  normal_source source(seed);
  std::vector<double> loadings(static_cast<std::size_t>(p) * static_cast<std::size_t>(factors));
  // All p × factors loadings are drawn before any normal, indexed as variable × factors + factor.
  for (double& loading : loadings) loading = source.uniform(-0.8, 0.8);
  std::vector<double> data(static_cast<std::size_t>(observations) * static_cast<std::size_t>(p));
  std::vector<double> scores(static_cast<std::size_t>(factors));
  for (int r = 0; r < observations; ++r) {
    for (double& score : scores) score = source.next();
    for (int i = 0; i < p; ++i) {
      // The noise draw comes before the factor sum, which keeps the draw sequence fixed.
      double value = 0.6 * source.next();
      for (int f = 0; f < factors; ++f) {
        value += loadings[static_cast<std::size_t>(i * factors + f)] * scores[static_cast<std::size_t>(f)];
      }
      data[static_cast<std::size_t>(r) * static_cast<std::size_t>(p) + static_cast<std::size_t>(i)] = value;
    }
  }
  std::vector<double> mean(static_cast<std::size_t>(p), 0.0);
  for (int r = 0; r < observations; ++r) {
    for (int i = 0; i < p; ++i)
      mean[static_cast<std::size_t>(i)] += data[static_cast<std::size_t>(r * p + i)];
  }
  // Centring comes first so that the cross products below are sums of deviations.
  for (double& m : mean) m /= observations;
  for (int r = 0; r < observations; ++r) {
    for (int i = 0; i < p; ++i)
      data[static_cast<std::size_t>(r * p + i)] -= mean[static_cast<std::size_t>(i)];
  }
  matrix result(p, p);
  // Sums of cross products, accumulated row by row over the upper triangle.
  for (int r = 0; r < observations; ++r) {
    const double* x = data.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(p);
    for (int i = 0; i < p; ++i) {
      double* sums = result.row(i);
      // Only j ≥ i is summed; the lower triangle is filled from the upper one below.
      for (int j = i; j < p; ++j) sums[j] += x[i] * x[j];
    }
  }
  for (int i = 0; i < p; ++i) {
    for (int j = i + 1; j < p; ++j) {
      // The 1/n factors cancel. For example, S_ii = 4, S_jj = 9 and S_ij = 3 give 3/6 = 0.5.
      double r = result.at(i, j) / std::sqrt(result.at(i, i) * result.at(j, j));
      result.at(i, j) = r;
      // Writing the one value to both places makes the matrix exactly symmetric.
      result.at(j, i) = r;
    }
  }
  // This must run after the loop above, which still reads the diagonal sums. Setting the diagonal
  // rather than computing it gives an exact 1.
  for (int i = 0; i < p; ++i) result.at(i, i) = 1.0;
  return result;
}

}  // namespace tarvona::testing
