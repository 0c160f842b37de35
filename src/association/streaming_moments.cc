#include "association/streaming_moments.h"

#include <cstddef>

namespace tarvona {

namespace {

// Deviations of observation `count` from the means before it; the means
// take it in.
void update_means(long long count, int size, double* values, double* means) {
  const double observations = static_cast<double>(count);
  for (int j = 0; j < size; ++j) {
    const double deviation = values[j] - means[j];
    values[j] = deviation;
    means[j] += deviation / observations;
  }
}

}  // namespace

void add_observation(long long count, int size, double* values, double* means, double* comoments) {
  update_means(count, size, values, means);
  if (count < 2) return;
  // Co-moment term of a pair: (x_j - old mean_j) * (x_k - old mean_k) * (count-1)/count.
  // The weight goes onto the j factor first, so the diagonal term is a
  // product of two equal-signed numbers and can never turn negative.
  const double weight = static_cast<double>(count - 1) / static_cast<double>(count);
  for (int j = 0; j < size; ++j) {
    const double scaled = values[j] * weight;
    double* __restrict row = comoments + static_cast<std::size_t>(j) * static_cast<std::size_t>(size);
    const double* __restrict deviations = values;
    for (int k = j; k < size; ++k) row[k] += scaled * deviations[k];
  }
}

void add_observation_pair(long long count, int size, double* values, double* next_values, double* means,
                          double* comoments) {
  if (count < 2) {
    // The first observation adds no co-moment term.
    add_observation(count, size, values, means, comoments);
    add_observation(count + 1, size, next_values, means, comoments);
    return;
  }
  update_means(count, size, values, means);
  update_means(count + 1, size, next_values, means);
  const double weight = static_cast<double>(count - 1) / static_cast<double>(count);
  const double next_weight = static_cast<double>(count) / static_cast<double>(count + 1);
  for (int j = 0; j < size; ++j) {
    const double scaled = values[j] * weight;
    const double next_scaled = next_values[j] * next_weight;
    double* __restrict row = comoments + static_cast<std::size_t>(j) * static_cast<std::size_t>(size);
    const double* __restrict deviations = values;
    const double* __restrict next_deviations = next_values;
    for (int k = j; k < size; ++k) {
      // Two roundings in the order of two single updates.
      const double once = row[k] + scaled * deviations[k];
      row[k] = once + next_scaled * next_deviations[k];
    }
  }
}

}  // namespace tarvona
