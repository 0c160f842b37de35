// Reproducible random numbers for the parallel analysis: one stream per
// iteration, derived from the seed and the iteration number alone, so the
// numbers of an iteration do not depend on which thread draws them or on the
// iterations before it.
//
// Generator: xoshiro256** (Blackman and Vigna), its 256-bit state filled by
// SplitMix64. The stream of iteration i under seed s starts SplitMix64 at
// mix(s + (i + 1) * 0x9E3779B97F4A7C15), the (i + 1)-th output of a SplitMix64
// started at s, and takes its next four outputs as the state.
// Uniforms: the top 53 bits of an output times 2^-53, in [0, 1).
// Normals: Marsaglia's polar method; each accepted pair gives two normals,
// the first returned first.
// Chi-square with k degrees of freedom (k >= 2): twice a gamma variate of
// shape k / 2 by Marsaglia and Tsang's method (2000).
//
// Only integer arithmetic, +, -, *, / and std::sqrt (all exactly rounded)
// and std::log are used. std::log comes from the C library and may differ in
// its last bit between library versions, so the numbers are the same on
// every machine with the same C library, and on others almost always.
#pragma once

#include <array>
#include <cstdint>

namespace tarvona {

class random_stream {
 public:
  /// The stream of this iteration under this seed.
  random_stream(std::uint64_t seed, std::uint64_t iteration);

  /// The next 64 bits of xoshiro256**.
  std::uint64_t next_bits();
  /// A uniform number in [0, 1) with 53 random bits.
  double uniform();
  /// A standard normal number (polar method).
  double normal();
  /// A chi-square number with `degrees` degrees of freedom; needs degrees >= 2.
  double chi_square(double degrees);

 private:
  std::array<std::uint64_t, 4> state_;
  double spare_ = 0.0;
  bool has_spare_ = false;
};

/// SplitMix64's output function (Steele, Lea and Flood): a bijective mix of 64 bits.
std::uint64_t splitmix64_mix(std::uint64_t z);

}  // namespace tarvona
