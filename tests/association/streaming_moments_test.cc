// Observations added in pairs must leave the bits of adding them one by one.
#include "association/streaming_moments.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace tarvona {
namespace {

// For each mix of variable and observation counts, runs the same data through add_observation
// alone and through add_observation_pair. The means and comoments must then match byte for byte.
TEST(StreamingMomentsTest, PairsGiveTheBitsOfSingleObservations) {
  std::mt19937_64 generator(3);
  for (int size : {1, 2, 7, 50}) {
    for (int observations : {1, 2, 3, 9, 200}) {
      SCOPED_TRACE(testing::Message() << size << " variables, " << observations << " observations");
      std::vector<double> data(static_cast<std::size_t>(size) * static_cast<std::size_t>(observations));
      // Far from zero and of mixed scales, so that every rounding shows.
      std::normal_distribution<double> noise(0.0, 1.0);
      // Every third value has a spread of 1e-3 and the rest a spread of 7, all around 1e6.
      for (std::size_t i = 0; i < data.size(); ++i) data[i] = 1e6 + noise(generator) * (i % 3 == 0 ? 1e-3 : 7.0);

      auto run = [&](bool pairs) {
        std::vector<double> means(static_cast<std::size_t>(size), 0.0);
        std::vector<double> comoments(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0.0);
        std::vector<double> first(static_cast<std::size_t>(size));
        std::vector<double> second(static_cast<std::size_t>(size));
        auto load = [&](std::vector<double>& row, long long count) {
          // count is 1-based: observation count is row count - 1 of data.
          std::memcpy(row.data(), data.data() + (count - 1) * size, sizeof(double) * static_cast<std::size_t>(size));
        };
        long long count = 1;
        if (pairs) {
          // Pairs take observations (1,2), (3,4) and so on, and count is the first of each pair.
          // With 9 observations, four pairs cover 1 to 8 and the single loop below adds 9.
          for (; count + 1 <= observations; count += 2) {
            load(first, count);
            load(second, count + 1);
            add_observation_pair(count, size, first.data(), second.data(), means.data(), comoments.data());
          }
        }
        for (; count <= observations; ++count) {
          load(first, count);
          add_observation(count, size, first.data(), means.data(), comoments.data());
        }
        // Means come first and comoments follow in one vector, so a single memcmp compares both.
        means.insert(means.end(), comoments.begin(), comoments.end());
        return means;
      };
      std::vector<double> single = run(false);
      std::vector<double> paired = run(true);
      ASSERT_EQ(std::memcmp(single.data(), paired.data(), sizeof(double) * single.size()), 0);
    }
  }
}

}  // namespace
}  // namespace tarvona
