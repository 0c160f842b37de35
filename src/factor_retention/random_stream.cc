/*
 * Implements one reproducible generator in layers: the constructor fills the four state words from
 * SplitMix64, next_bits advances them, and uniform, normal and chi_square each build on the one
 * before. normal keeps the second value of each accepted pair in spare_ and has_spare_, so its
 * calls alternate between drawing a pair and returning the kept value.
 */
#include "factor_retention/random_stream.h"

#include <cmath>

namespace tarvona {

namespace {

constexpr std::uint64_t golden_gamma = 0x9E3779B97F4A7C15ULL;

// Defined only for k from 1 to 63, since shifting by 64 is undefined; the callers pass 7 and 45.
std::uint64_t rotate_left(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

std::uint64_t splitmix64_mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

random_stream::random_stream(std::uint64_t seed, std::uint64_t iteration) {
  // The products and sums wrap modulo 2^64, so any seed and iteration number is accepted, and
  // iteration 0 already starts one gamma past the seed.
  std::uint64_t splitmix = splitmix64_mix(seed + (iteration + 1) * golden_gamma);
  for (std::uint64_t& word : state_) {
    splitmix += golden_gamma;
    word = splitmix64_mix(splitmix);
  }
}

std::uint64_t random_stream::next_bits() {
  // The output is taken from state_[1] before the update, so the first call already mixes the
  // freshly seeded words.
  const std::uint64_t result = rotate_left(state_[1] * 5, 7) * 9;
  const std::uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  // t still holds state_[1] from before the xors above changed it.
  state_[2] ^= t;
  state_[3] = rotate_left(state_[3], 45);
  return result;
}

// Keeping the top 53 bits matches a double's significand, so every value is exact; the largest is
// 1 - 2^-53, and 1.0 is never returned.
double random_stream::uniform() { return static_cast<double>(next_bits() >> 11) * 0x1.0p-53; }

double random_stream::normal() {
  if (has_spare_) {
    has_spare_ = false;
    return spare_;
  }
  double u = 0.0;
  double v = 0.0;
  double s = 0.0;
  do {
    u = 2.0 * uniform() - 1.0;
    v = 2.0 * uniform() - 1.0;
    s = u * u + v * v;
  } while (s >= 1.0 || s == 0.0);
  const double factor = std::sqrt(-2.0 * std::log(s) / s);
  spare_ = v * factor;
  has_spare_ = true;
  return u * factor;
}

double random_stream::chi_square(double degrees) {
  // Gamma(a) with a = degrees / 2 >= 1: d = a - 1/3, c = 1 / sqrt(9d); draw
  // a normal x with v = (1 + cx)^3 > 0 and a uniform u; accept d*v when
  // u < 1 - 0.0331 x^4 (the quick test) or ln u < x^2/2 + d(1 - v + ln v).
  const double d = degrees / 2.0 - 1.0 / 3.0;
  // For degrees = 2, d = 2/3 and c = 1/sqrt(6), about 0.408.
  const double c = 1.0 / std::sqrt(9.0 * d);
  for (;;) {
    double x = 0.0;
    double v = 0.0;
    do {
      x = normal();
      v = 1.0 + c * x;
    } while (v <= 0.0);
    v = v * v * v;
    const double u = uniform();
    const double x2 = x * x;
    // Twice the gamma variate d*v gives the chi-square; the quick test skips both logarithms for
    // most draws.
    if (u < 1.0 - 0.0331 * (x2 * x2)) return 2.0 * (d * v);
    if (std::log(u) < 0.5 * x2 + d * (1.0 - v + std::log(v))) return 2.0 * (d * v);
  }
}

}  // namespace tarvona
