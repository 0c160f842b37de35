/*
 * Builds a reproducible random orthogonal K x K start. A counter-based generator, keyed by the
 * seed and start number, fills the matrix with uniform entries column by column. Two passes of
 * modified Gram-Schmidt then orthonormalise the columns.
 */
#include "factor_rotation/random_orthogonal_start.h"

#include <cmath>

namespace tarvona {

namespace {

constexpr std::uint64_t golden_gamma = 0x9E3779B97F4A7C15ULL;

std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

Eigen::MatrixXd random_orthogonal_start(int factors, std::uint64_t seed, int start) {
  // Mixing in the start number gives each start its own stream under the same seed.
  std::uint64_t state = seed ^ mix(static_cast<std::uint64_t>(start));
  Eigen::MatrixXd q(factors, factors);
  for (int j = 0; j < factors; ++j) {
    for (int i = 0; i < factors; ++i) {
      state += golden_gamma;
      const std::uint64_t bits = mix(state) >> 11;
      // Shifting by 11 keeps 53 bits; times 2^-52 this lies in [0, 2), and less 1 it lies in [-1,
      // 1).
      q(i, j) = static_cast<double>(bits) * 0x1p-52 - 1.0;
    }
  }
  // The second pass removes the loss of orthogonality left by rounding in the first.
  for (int pass = 0; pass < 2; ++pass) {
    for (int j = 0; j < factors; ++j) {
      for (int m = 0; m < j; ++m) q.col(j) -= q.col(m).dot(q.col(j)) * q.col(m);
      q.col(j) /= std::sqrt(q.col(j).squaredNorm());
    }
  }
  return q;
}

}  // namespace tarvona
