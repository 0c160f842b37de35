#include "scales/item_moments.h"

#include <algorithm>
#include <cmath>

#include "association/streaming_moments.h"

namespace tarvona {

int item_moments::position(int variable) const {
  return static_cast<int>(std::lower_bound(items.begin(), items.end(), variable) - items.begin());
}

item_moments read_item_moments(data_file& data, const std::vector<int>& items, const observation_sink& sink) {
  item_moments moments;
  moments.items = items;
  moments.observations = data.observations();
  const int size = static_cast<int>(items.size());
  const std::size_t p = items.size();
  std::vector<double> values(p), next_values(p), means(p, 0.0), comoments(p * p, 0.0);
  std::vector<double> minima(p, HUGE_VAL), maxima(p, -HUGE_VAL);
  data.want(items);
  std::string label;
  auto read = [&](double* into) {
    data.read(label, into);
    if (sink) sink(label, into);
    for (std::size_t j = 0; j < p; ++j) {
      minima[j] = std::min(minima[j], into[j]);
      maxima[j] = std::max(maxima[j], into[j]);
    }
  };
  const long long n = data.observations();
  long long count = 1;
  for (; count + 1 <= n; count += 2) {
    read(values.data());
    read(next_values.data());
    add_observation_pair(count, size, values.data(), next_values.data(), means.data(), comoments.data());
  }
  if (count <= n) {
    read(values.data());
    add_observation(count, size, values.data(), means.data(), comoments.data());
  }
  const Eigen::Index q = size;
  moments.means = Eigen::Map<Eigen::VectorXd>(means.data(), q);
  moments.minima = Eigen::Map<Eigen::VectorXd>(minima.data(), q);
  moments.maxima = Eigen::Map<Eigen::VectorXd>(maxima.data(), q);
  moments.covariance.resize(q, q);
  const double divisor = static_cast<double>(n - 1);
  for (Eigen::Index j = 0; j < q; ++j)
    for (Eigen::Index k = j; k < q; ++k) {
      const double covariance = comoments[static_cast<std::size_t>(j * q + k)] / divisor;
      moments.covariance(j, k) = covariance;
      moments.covariance(k, j) = covariance;
    }
  return moments;
}

}  // namespace tarvona
