// Correlation matrices of generated factor-model data: a few common factors
// with random loadings plus unique noise, the shape of matrix a real run
// decomposes. The generator is fully specified (mt19937_64 and Box-Muller),
// so a seed gives the same matrix on every machine.
#pragma once

#include <cstdint>

#include "matrix/matrix.h"

namespace tarvona::testing {

/// p x p correlation matrix of `observations` generated rows of `factors`
/// common factors; exactly symmetric, unit diagonal.
matrix factor_model_correlation(int p, int observations, int factors, std::uint64_t seed);

}  // namespace tarvona::testing
