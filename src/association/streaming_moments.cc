#include "association/streaming_moments.h"

#include <cstddef>

namespace tarvona {

void add_observation(long long count, int size, double* values, double* means, double* comoments) {
  const double observations = static_cast<double>(count);
  for (int j = 0; j < size; ++j) {
    const double deviation = values[j] - means[j];
    values[j] = deviation;
    means[j] += deviation / observations;
  }
  if (count < 2) return;
  // Co-moment term of a pair: (x_j - old mean_j) * (x_k - old mean_k) * (count-1)/count.
  // The weight goes onto the j factor first, so the diagonal term is a
  // product of two equal-signed numbers and can never turn negative.
  const double weight = static_cast<double>(count - 1) / observations;
  for (int j = 0; j < size; ++j) {
    const double scaled = values[j] * weight;
    double* __restrict row = comoments + static_cast<std::size_t>(j) * static_cast<std::size_t>(size);
    const double* __restrict deviations = values;
    for (int k = j; k < size; ++k) row[k] += scaled * deviations[k];
  }
}

}  // namespace tarvona
