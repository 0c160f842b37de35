// The random orthogonal starts of a rotation with several starts. They must
// be the same bits on every machine, so they use integer arithmetic, + - * /
// and std::sqrt (exactly rounded) only:
//
// Generator: SplitMix64 (Steele, Lea and Flood 2014). Start s (s >= 1; start
// 0 is the identity) under seed x sets the state to x XOR mix(s), mix being
// SplitMix64's output function, and draws the K x K entries column by
// column, each the top 53 bits of an output times 2^-52, less 1: a uniform
// number in [-1, 1). Modified Gram-Schmidt, run twice over the columns,
// makes them orthonormal. The result is a rotation or a reflection; both
// serve as starts, since the factors' signs are free.
#pragma once

#include <Eigen/Dense>
#include <cstdint>

namespace tarvona {

/// The orthogonal K x K start number `start` (>= 1) under `seed`.
Eigen::MatrixXd random_orthogonal_start(int factors, std::uint64_t seed, int start);

}  // namespace tarvona
