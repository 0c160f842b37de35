// Partial moments: the sums of shards merge exactly, in any order and
// grouping, into the sums of one pass over the whole data; their byte form
// survives a round trip and refuses damage; rounded, they give the bits of
// the one pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "association/exact_moments.h"
#include "association/partial_moments.h"
#include "matrix/exact_sum.h"
#include "support/e2e.h"
#include "support/numpy_reference.h"
#include "text/number_text.h"

namespace tarvona::testing {
namespace {

const std::vector<std::string> abc = {"A", "B", "C"};

/// Rows of `p` values, row-major.
struct data_rows {
  int p = 0;
  std::vector<double> values;
  long long rows() const { return static_cast<long long>(values.size()) / p; }
};

// Builds the partial moments of rows first to end - 1 by starting first * p values into the data;
// with p = 3 and first = 2 the shard starts at the seventh value. When first equals end, the shard
// holds no observations.
partial_moments shard(const data_rows& data, long long first, long long end, int threads = 1) {
  std::vector<std::string> labels(abc.begin(), abc.begin() + data.p);
  return partial_moments_of(data.values.data() + first * data.p, end - first, labels, data.p, 1, threads);
}

/// Decimal survey-like values, with offsets so that the rounding matters.
data_rows decimal_rows(int n, unsigned seed) {
  // Column j is centred on 1000 * j, with three decimals of noise from -99.999 to 99.999; a draw
  // of 12345 in column 2 gives 2012.345. The fixed seed gives every run the same rows.
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<int> digits(-99999, 99999);
  data_rows data{3, {}};
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < 3; ++j) data.values.push_back(1000.0 * j + digits(random) / 1000.0);
  return data;
}

/// Values whose magnitudes wander over many powers of ten within one
/// variable, so that pairs' products leave their windows (whole exact sums)
/// and shards choose different scales for the same variable.
data_rows straying_rows(int n, unsigned seed) {
  // Column 0 stays in (-1, 1) and column 1 is scaled by 2^-60 to 2^60. Column 2 is scaled by
  // 2^-180 to 2^180 on rows 0, 7, 14 and so on, and stays below 1e-3 in size elsewhere.
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> power(-60, 60);
  data_rows data{3, {}};
  for (int i = 0; i < n; ++i) {
    data.values.push_back(unit(random));
    data.values.push_back(std::ldexp(unit(random), power(random)));
    data.values.push_back(i % 7 == 0 ? std::ldexp(unit(random), 3 * power(random)) : unit(random) * 1e-3);
  }
  return data;
}

// Compares bit patterns, so 0.0 and -0.0 differ and a NaN matches a NaN of the same bits, which ==
// on doubles would not give.
void expect_same_bits(const std::vector<double>& expected, const std::vector<double>& found, const char* what) {
  ASSERT_EQ(expected.size(), found.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(std::bit_cast<std::uint64_t>(expected[i]), std::bit_cast<std::uint64_t>(found[i]))
        << what << " " << i << ": " << expected[i] << " vs " << found[i];
}

void expect_same_moments(const exact_moments_result& expected, const exact_moments_result& found) {
  EXPECT_EQ(expected.observations, found.observations);
  EXPECT_EQ(expected.not_finite, found.not_finite);
  EXPECT_EQ(expected.constant, found.constant);
  expect_same_bits(expected.means, found.means, "mean");
  expect_same_bits(expected.deviations, found.deviations, "deviation");
  expect_same_bits(expected.correlations, found.correlations, "correlation");
}

TEST(PartialMomentsTest, EverySplitOfASmallFileMergesIntoTheWholePass) {
  const data_rows data = decimal_rows(40, 3);
  const exact_moments_result whole = exact_moments(data.values.data(), data.rows(), 3, 3, 1, 1);
  // The byte form of one shard over every row. Equal bytes mean the merged exact sums match, and
  // not just their rounding.
  const std::string whole_bytes = shard(data, 0, data.rows()).to_bytes();
  // Every cut from 0 to rows() inclusive, so at both ends an empty shard is merged with the whole.
  for (long long cut = 0; cut <= data.rows(); ++cut) {
    partial_moments merged = shard(data, 0, cut);
    merged.merge(shard(data, cut, data.rows()));
    EXPECT_EQ(whole_bytes, merged.to_bytes()) << "cut at " << cut;
    expect_same_moments(whole, merged.finish());
  }
}

TEST(PartialMomentsTest, MergeIsAssociativeAndCommutativeForStrayingSums) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    // Shards past a block of the pass (1024 rows) and of a few rows.
    const data_rows data = straying_rows(3000, seed);
    std::mt19937_64 random(seed);
    // Cuts at 0 and rows() make the shards cover every row. After sorting, equal cuts give empty
    // shards.
    std::vector<long long> cuts = {0, data.rows()};
    std::uniform_int_distribution<long long> at(0, data.rows());
    for (int i = 0; i < 6; ++i) cuts.push_back(at(random));
    // Cuts at 5 and 6 make sure a one-row shard is among the random ones.
    cuts.push_back(5);
    cuts.push_back(6);
    std::sort(cuts.begin(), cuts.end());
    std::vector<partial_moments> shards;
    // The shards run on two threads while the whole runs on one, so equal bytes also show that the
    // thread count changes nothing.
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) shards.push_back(shard(data, cuts[i], cuts[i + 1], 2));

    const std::string whole = shard(data, 0, data.rows()).to_bytes();
    // Left to right, right to left, and a random tree of random pairs.
    partial_moments forward = shards.front();
    for (std::size_t i = 1; i < shards.size(); ++i) forward.merge(shards[i]);
    partial_moments backward = shards.back();
    // Counts i down from shards.size() - 2 to 0. The post-decrement test stops the loop before i
    // wraps below zero.
    for (std::size_t i = shards.size() - 1; i-- > 0;) backward.merge(shards[i]);
    std::vector<partial_moments> pool = shards;
    while (pool.size() > 1) {
      std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
      const std::size_t a = pick(random);
      std::size_t b = pick(random);
      // Drawing the same shard twice merges nothing, so the draw is repeated.
      if (a == b) continue;
      // a is merged into before b is erased, so the shift of indices that erase causes comes after
      // the merge. Each pass removes one shard, so the loop ends with one.
      pool[a].merge(pool[b]);
      pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(b));
    }
    EXPECT_EQ(whole, forward.to_bytes()) << "seed " << seed;
    EXPECT_EQ(whole, backward.to_bytes()) << "seed " << seed;
    EXPECT_EQ(whole, pool.front().to_bytes()) << "seed " << seed;
    expect_same_moments(exact_moments(data.values.data(), data.rows(), 3, 3, 1, 1), forward.finish());
  }
}

TEST(PartialMomentsTest, ByteFormRoundTripsAndEmptyShardsChangeNothing) {
  const data_rows data = straying_rows(700, 9);
  const partial_moments value = shard(data, 0, data.rows());
  const std::string bytes = value.to_bytes();
  EXPECT_EQ(bytes, partial_moments::from_bytes(bytes).to_bytes());
  expect_same_moments(value.finish(), partial_moments::from_bytes(bytes).finish());

  // The byte-level entries for callers that pass bytes around.
  const std::string half = partial_moments_bytes(data.values.data(), 300, abc, 3, 1, 1);
  const std::string rest = partial_moments_bytes(data.values.data() + 900, data.rows() - 300, abc, 3, 1, 1);
  // rest merged with half, in that order, gives the bytes of the whole.
  EXPECT_EQ(bytes, merge_partial_moments_bytes(rest, half));
  std::vector<std::string> labels;
  // finish_partial_moments_bytes also hands back the labels through its second argument.
  expect_same_moments(value.finish(), finish_partial_moments_bytes(merge_partial_moments_bytes(half, rest), labels));
  EXPECT_EQ(abc, labels);

  partial_moments with_empty = shard(data, 0, 0);
  EXPECT_EQ(0u, with_empty.count());
  with_empty.merge(value);
  with_empty.merge(partial_moments(abc));
  // Merging the whole into the empty shard, and then an empty value built from labels alone,
  // leaves the bytes of the whole.
  EXPECT_EQ(bytes, with_empty.to_bytes());
}

TEST(PartialMomentsTest, ConstantAndNotFiniteVariablesAsInOnePass) {
  // B is 4 in every row of both shards; then C takes an infinity in the
  // second shard only.
  data_rows data{3, {1, 4, 2, 2, 4, 3, 5, 4, 1, 3, 4, 7}};
  // The rows are (1,4,2), (2,4,3), (5,4,1) and (3,4,7). The cut after the second row splits them
  // into two shards.
  partial_moments merged = shard(data, 0, 2);
  merged.merge(shard(data, 2, 4));
  expect_same_moments(exact_moments(data.values.data(), 4, 3, 3, 1, 1), merged.finish());
  // Index 1 is B, the one column that is 4 throughout.
  EXPECT_EQ(std::vector<int>{1}, merged.finish().constant);

  // Value 11 is C in the fourth row, the 7, so the infinity falls in the second shard only.
  data.values[11] = std::numeric_limits<double>::infinity();
  merged = shard(data, 0, 2);
  merged.merge(shard(data, 2, 4));
  EXPECT_EQ(2, merged.finish().not_finite);
  EXPECT_EQ(2, exact_moments(data.values.data(), 4, 3, 3, 1, 1).not_finite);
  // The byte form still survives a round trip with an infinity in the sums.
  EXPECT_EQ(merged.to_bytes(), partial_moments::from_bytes(merged.to_bytes()).to_bytes());
}

TEST(PartialMomentsTest, MeanRoundsAsTheExactSumDoes) {
  // Ties, subnormal means, huge sums and counts that are not powers of two.
  std::mt19937_64 random(11);
  std::uniform_int_distribution<int> exponent(-1074, 1000);
  std::uniform_int_distribution<std::uint32_t> count(1, 100000);
  std::uniform_int_distribution<int> size(1, 40);
  for (int trial = 0; trial < 3000; ++trial) {
    exact_sum sum;
    const int values = size(random);
    const int scale = exponent(random);
    for (int i = 0; i < values; ++i) {
      // random() >> 11 leaves a 53-bit integer in [0, 2^53), and subtracting 2^52 makes it signed,
      // in [-2^52, 2^52). The shift is capped at 970; on two trials in three it is lowered by 52,
      // giving a value near 2^scale in size.
      const double value = std::ldexp(static_cast<double>(static_cast<std::int64_t>(random() >> 11)) - 0x1p52,
                                       std::min(scale, 970) - (trial % 3 == 0 ? 0 : 52));
      // Every fifth trial adds 0, 1 or 2 times 2^-1074 instead, so the sum is a small whole
      // multiple of the smallest subnormal.
      sum.add(trial % 5 == 0 ? std::ldexp(1.0, -1074) * static_cast<double>(i % 3) : value);
    }
    // Every fourth trial divides by twice the number of values, for example 14 for 7 values. The
    // other trials take a random count from 1 to 100000.
    const std::uint32_t n = trial % 4 == 0 ? 2 * static_cast<std::uint32_t>(values) : count(random);
    const double expected = sum.quotient(n);
    const double found = rounded_mean(exact_value(sum, 0), n);
    ASSERT_EQ(std::bit_cast<std::uint64_t>(expected), std::bit_cast<std::uint64_t>(found))
        << trial << ": " << expected << " vs " << found;
  }
}

TEST(PartialMomentsTest, ByteFormIsTheDocumentedLayout) {
  // An independent writer of the layout (exact sums in fractions, zlib's
  // CRC-32) against the bytes of the pass over the same file.
  const std::string file = std::string(TARVONA_TEST_DATA) + "/association_offset.dat";
  const std::string expected = run_reference_script("tests/association/partial_moments_layout.py", file);
  const std::string text = read_file(file);
  std::vector<double> values;
  std::vector<std::string> labels;
  std::vector<std::string> tokens;
  // Splits the text into tokens at spaces, tabs, CR and LF. A last token with no line end after it
  // runs to the end of the text.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = text.find_first_not_of(" \t\r\n", at);
    if (start == std::string::npos) break;
    const std::size_t end = std::min(text.find_first_of(" \t\r\n", start), text.size());
    tokens.push_back(text.substr(start, end - start));
    at = end;
  }
  // The tokens are n, p, the p labels, then n rows of p + 1 tokens each, whose first token is
  // skipped.
  const int n = std::stoi(tokens[0]);
  const int p = std::stoi(tokens[1]);
  for (int j = 0; j < p; ++j) labels.push_back(tokens[static_cast<std::size_t>(2 + j)]);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < p; ++j) values.push_back(to_number(tokens[static_cast<std::size_t>(2 + p + i * (p + 1) + 1 + j)]));
  const std::string bytes = partial_moments_of(values.data(), n, labels, p, 1, 2).to_bytes();
  std::string hex;
  // Each byte becomes two lowercase hex digits, high nibble first, so 0xA5 gives "a5". The
  // script's output ends in a line end, hence the "\n" added below.
  for (const char byte : bytes) {
    static const char digits[] = "0123456789abcdef";
    hex += digits[static_cast<unsigned char>(byte) >> 4];
    hex += digits[static_cast<unsigned char>(byte) & 15];
  }
  EXPECT_EQ(expected, hex + "\n");
}

TEST(PartialMomentsTest, DamagedOrCutBytesAreRefused) {
  const data_rows data = decimal_rows(30, 5);
  const std::string bytes = shard(data, 0, data.rows()).to_bytes();
  // Every proper prefix, down to the empty string, must be refused.
  for (std::size_t size = 0; size < bytes.size(); ++size)
    EXPECT_THROW(partial_moments::from_bytes(bytes.substr(0, size)), partial_moments_error) << size;
  // Flipping one bit, 0x10, of any single byte must be refused too.
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string changed = bytes;
    changed[at] = static_cast<char>(changed[at] ^ 0x10);
    EXPECT_THROW(partial_moments::from_bytes(changed), partial_moments_error) << at;
  }

  struct refusal {
    std::string bytes;
    std::string message;
  };
  std::string version_two = bytes;
  // Byte 8 follows the eight characters TVMOMENT named in the first refusal; the expected message
  // reads it as version 2.
  version_two[8] = 2;
  const refusal refusals[] = {
      {"hello", "not partial moments (they begin with TVMOMENT)"},
      {bytes.substr(0, 100), "truncated partial moments: 100 bytes of " + std::to_string(bytes.size())},
      {bytes + "x", "damaged partial moments: 1 bytes after the end"},
      {version_two, "partial moments of version 2; this build reads version 1"},
  };
  // Each refusal must throw with exactly its message. A call that does not throw adds a failure
  // naming the expected message.
  for (const refusal& each : refusals) {
    try {
      partial_moments::from_bytes(each.bytes);
      ADD_FAILURE() << each.message;
    } catch (const partial_moments_error& error) {
      EXPECT_EQ(each.message, error.what());
    }
  }
  std::string flipped = bytes;
  // The bytes run past 100 (the truncation refusal cuts at 100 of them), so byte 60 lies inside;
  // flipping its lowest bit must fail on the checksum.
  flipped[60] = static_cast<char>(flipped[60] ^ 1);
  try {
    partial_moments::from_bytes(flipped);
    ADD_FAILURE();
  } catch (const partial_moments_error& error) {
    EXPECT_STREQ("damaged partial moments: the checksum does not match", error.what());
  }
}

TEST(PartialMomentsTest, OtherVariablesAreRefusedNamingTheLabel) {
  partial_moments first(abc);
  const partial_moments renamed({"A", "X", "C"});
  const partial_moments shorter({"A", "B"});
  // Positions count from 1: the label at index 1 is reported as variable 2.
  EXPECT_EQ("variable 2 is X, not B", label_difference(first, renamed));
  // A different count of variables is reported instead of a label.
  EXPECT_EQ("2 variables, not 3", label_difference(first, shorter));
  EXPECT_EQ("", label_difference(first, partial_moments(abc)));
  try {
    first.merge(renamed);
    ADD_FAILURE();
  } catch (const partial_moments_error& error) {
    EXPECT_STREQ("the variables differ: variable 2 is X, not B", error.what());
  }
  // first, built from labels alone, still refuses finish after the refused merge.
  EXPECT_THROW(first.finish(), partial_moments_error);
  EXPECT_THROW(partial_moments(std::vector<std::string>{}), partial_moments_error);
}

}  // namespace
}  // namespace tarvona::testing
