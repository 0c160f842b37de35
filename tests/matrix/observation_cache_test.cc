// The observation cache gives back exactly what was put in, and is usable
// only when it is complete and its data file unchanged.
#include "matrix/observation_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace tarvona {
namespace {

// Compares the stored bytes, so -0.0 differs from 0.0 and a NaN equals the same NaN, neither of
// which == would give.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class observation_cache_test : public ::testing::Test {
 protected:
  // T.dat is the data file the cache is tied to; the test rewrites it to make covers refuse.
  observation_cache_test() { dir.write("T.dat", "2 3 \n"); }

  /// Starts the cache and adds `count` observations of `variables` halves.
  void fill(int variables, int count) {
    // Every observation gets the same row of 0.5s, because only how much is written matters to
    // these tests.
    std::vector<double> values(static_cast<std::size_t>(variables), 0.5);
    cache.start(data, name, variables);
    for (int t = 0; t < count; ++t) {
      cache.add_label("r");
      cache.add_values(values.data());
    }
  }

  testing::temp_dir dir;
  const std::string data = dir.file("T.dat");
  const std::string name = dir.file("T.obs.partial");
  observation_cache cache;
};

TEST_F(observation_cache_test, GivesBackLabelsAndValuesBitForBit) {
  const double first[] = {-0.0, 1e-310, std::numeric_limits<double>::quiet_NaN()};
  const double second[] = {0.1, -1e300, 12345.678};
  cache.start(data, name, 3);
  cache.add_label("a_label_longer_than_ten");
  cache.add_values(first);
  cache.add_label(std::string_view("\x80x", 2));
  cache.add_values(second);
  cache.finish(2);
  ASSERT_TRUE(cache.covers(data, 3));
  // covers needs both the data file and the variable count to match what start recorded.
  EXPECT_FALSE(cache.covers(data, 4));
  EXPECT_FALSE(cache.covers(dir.file("U.dat"), 3));
  EXPECT_EQ(cache.observations(), 2);

  observation_cache::reader reader(cache);
  cached_observation observation{};
  ASSERT_TRUE(reader.read(observation));
  // The label comes back cut to its first ten characters.
  EXPECT_EQ(observation.label, "a_label_lo");
  for (int j = 0; j < 3; ++j) EXPECT_TRUE(same_bits(observation.values[j], first[j])) << j;
  ASSERT_TRUE(reader.read(observation));
  // A label whose first byte has the high bit set comes back unchanged.
  EXPECT_EQ(observation.label, std::string_view("\x80x", 2));
  for (int j = 0; j < 3; ++j) EXPECT_TRUE(same_bits(observation.values[j], second[j])) << j;
  EXPECT_FALSE(reader.read(observation));

  // A raw data file that changed after it was read is read again.
  dir.write("T.dat", "2 3 \n ");
  EXPECT_FALSE(cache.covers(data, 3));

  cache.drop();
  EXPECT_FALSE(dir.exists("T.obs.partial"));
}

TEST_F(observation_cache_test, AnIncompleteCacheIsDroppedAtOnce) {
  fill(2, 1);
  // Finishing with a count of 2 after adding one observation leaves the cache incomplete, and the
  // cache file is removed at once.
  cache.finish(2);
  EXPECT_FALSE(cache.covers(data, 2));
  EXPECT_FALSE(dir.exists("T.obs.partial"));
}

TEST_F(observation_cache_test, AFailedWriteMakesItUnusable) {
  // Writes through this link land on a device that always reports no space left. 20 rows of 5000
  // doubles, 800000 bytes of values, give it plenty to refuse.
  std::filesystem::create_symlink("/dev/full", name);
  fill(5000, 20);
  cache.finish(20);
  EXPECT_FALSE(cache.covers(data, 5000));
  // The failed cache removes even the symlink it was written through.
  EXPECT_FALSE(std::filesystem::is_symlink(name));
}

}  // namespace
}  // namespace tarvona
