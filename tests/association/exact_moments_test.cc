// The standard deviations and correlations of the correlation pass must be
// the doubles nearest to the exact values for the values as read. Each case
// goes through the pass's own sums (moment_pipeline, on one thread and on
// several) and rounding (round_moments), and is checked bit for bit against an
// independent exact computation in Python's rationals
// (exact_moments_reference.py: means first, then deviations from them); the
// exact sums of products themselves are compared digit for digit.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "association/moment_pipeline.h"
#include "association/moment_rounding.h"
#include "support/e2e.h"
#include "text/number_text.h"

namespace tarvona::testing {
namespace {

using data_rows = std::vector<std::vector<double>>;

std::string shortest(double value) {
  char text[64];
  auto [end, status] = std::to_chars(text, text + sizeof text, value);
  (void)status;
  return std::string(text, end);
}

/// The data file of `rows` with variables v1, v2, ... and each value as the
/// shortest text that reads back as the same double.
std::string data_file(const data_rows& rows) {
  std::string text = std::to_string(rows.size()) + " " + std::to_string(rows.front().size()) + "\n";
  for (std::size_t j = 0; j < rows.front().size(); ++j) text += "v" + std::to_string(j + 1) + " ";
  text += "\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    text += "o" + std::to_string(i + 1);
    for (double value : rows[i]) text += " " + shortest(value);
    text += "\n";
  }
  return text;
}

/// The reference script's lines, "sd v1" or "r v1 v2" to the double's text
/// ("zero" for a variance of exactly 0).
std::map<std::string, std::string> exact_reference(const data_rows& rows) {
  temp_dir dir;
  dir.write("DATA.dat", data_file(rows));
  const std::string command = "/usr/bin/python3 '" + std::string(TARVONA_SOURCE_DIR) +
                              "/tests/association/exact_moments_reference.py' '" + dir.file("DATA.dat") + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::map<std::string, std::string> reference;
  if (!pipe) return reference;
  char line[256];
  while (std::fgets(line, sizeof line, pipe.get())) {
    std::istringstream words(line);
    std::string kind, first, second, value;
    words >> kind >> first;
    if (kind == "r" || kind == "p") words >> second;
    words >> value;
    if (kind == "p") {
      std::string exponent;
      words >> exponent;
      value += " " + exponent;
    }
    reference[kind == "sd" ? "sd " + first : kind + " " + first + " " + second] = value;
  }
  return reference;
}

/// An exact number as the reference script prints it: the signed hexadecimal
/// odd whole number (or 0) and the exponent of 2.
std::string exact_text(const exact_number& number) {
  const exact_number trimmed = without_trailing_zeros(number);
  std::string hex;
  const int length = trimmed.magnitude.bit_length();
  for (int low = (length + 3) / 4 * 4 - 4; low >= 0; low -= 4) {
    hex += "0123456789abcdef"[trimmed.magnitude.bits_from(low) & 15];
  }
  if (hex.empty()) return "0x0 0";
  return (trimmed.negative ? "-0x" : "0x") + hex + " " + std::to_string(trimmed.exponent);
}

struct pass_result {
  rounded_moments moments;
  /// "p vJ vK" to exact_text of the sum of products x_j * x_k, j <= k.
  std::map<std::string, std::string> products;
};

/// The pass over `rows` on `threads` threads, with room for `overflows`
/// pairs whose sums leave their windows.
pass_result pass_moments(const data_rows& rows, int threads, std::size_t overflows = 1000000) {
  const int variables = static_cast<int>(rows.front().size());
  moment_pipeline pipeline(variables, threads, overflows);
  for (const auto& row : rows) {
    double* into = pipeline.next_row();
    for (int j = 0; j < variables; ++j) into[j] = row[static_cast<std::size_t>(j)];
    pipeline.commit_row();
  }
  pipeline.finish();
  EXPECT_TRUE(pipeline.within_limit());
  pass_result result{round_moments(pipeline, static_cast<std::uint32_t>(rows.size())), {}};
  // The exact rounding alone, without the estimate that settles most cases.
  const rounded_moments exact = round_moments(pipeline, static_cast<std::uint32_t>(rows.size()), false);
  EXPECT_EQ(exact.failed, result.moments.failed);
  EXPECT_EQ(exact.deviations, result.moments.deviations);
  EXPECT_EQ(exact.correlations, result.moments.correlations);
  for (int j = 0; j < variables; ++j) {
    for (int k = j; k < variables; ++k) {
      result.products["p v" + std::to_string(j + 1) + " v" + std::to_string(k + 1)] =
          exact_text(exact_value(pipeline.products(j, k), pipeline.product_scale(j, k)));
    }
  }
  return result;
}

std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

/// Decimal texts read as the program reads them.
data_rows read_rows(std::initializer_list<std::initializer_list<const char*>> texts) {
  data_rows rows;
  for (const auto& row : texts) {
    rows.emplace_back();
    for (const char* token : row) rows.back().push_back(to_number(token));
  }
  return rows;
}

/// `observations` rows of `variables` correlated values: offset + spread *
/// (a common normal part + a unique one), rounded to `decimals` decimals.
data_rows offset_rows(int observations, int variables, double offset, double spread, int decimals, unsigned seed) {
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  data_rows rows;
  char text[64];
  for (int i = 0; i < observations; ++i) {
    const double common = normal(engine);
    rows.emplace_back();
    for (int j = 0; j < variables; ++j) {
      const double value = offset + spread * ((0.3 + 0.15 * j) * common + normal(engine));
      std::snprintf(text, sizeof text, "%.*f", decimals, value);
      rows.back().push_back(to_number(text));
    }
  }
  return rows;
}

/// Factor-model values with 6 significant digits, as generated benchmark
/// data hold them: magnitudes from about 4 down to 10^-6 and below.
data_rows six_digit_rows(int observations, int variables, unsigned seed) {
  std::mt19937_64 engine(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  data_rows rows;
  char text[64];
  for (int i = 0; i < observations; ++i) {
    const double first = normal(engine), second = normal(engine);
    rows.emplace_back();
    for (int j = 0; j < variables; ++j) {
      std::snprintf(text, sizeof text, "%.6g", 0.6 * (j % 2 ? first : second) + 0.8 * normal(engine));
      rows.back().push_back(to_number(text));
    }
  }
  return rows;
}

struct moments_case {
  const char* name;
  data_rows rows;
  /// The first standard deviation as a result file holds it; empty: not checked.
  std::string written_deviation = "";
};

std::vector<moments_case> cases() {
  std::vector<moments_case> all;
  all.push_back({"around 10^6 with 4 decimals and a spread near 10^-3", offset_rows(300, 4, 1e6, 1e-3, 4, 1)});
  all.push_back({"around 10^9 with 3 decimals and a spread near 10^-2", offset_rows(300, 3, 1e9, 1e-2, 3, 2)});
  all.push_back({"integers with a standard deviation of exactly 2",
                 read_rows({{"2", "1"}, {"4", "2"}, {"4", "3"}, {"4", "4"}, {"5", "5"}, {"5", "6"}, {"7", "7"},
                            {"9", "8"}}),
                 "2"});
  all.push_back({"two observations", read_rows({{"1", "2"}, {"3", "5"}}), "1"});
  all.push_back({"standard deviation just below 1.234565",
                 read_rows({{"1234.5678", "1"}, {"1237.03693", "2"}}), "1.23456"});
  all.push_back({"standard deviation just above 1.851855",
                 read_rows({{"1234.5678", "1"}, {"1238.27151", "2"}}), "1.85186"});
  all.push_back({"uncorrelated exactly, far from zero",
                 read_rows({{"1000001", "1"}, {"1000002", "-1"}, {"1000003", "-1"}, {"1000004", "1"}})});
  all.push_back({"near-constant: one value a unit in the last place away",
                 {{1.0, 100000000.7}, {1.0, 100000000.7}, {1.0, std::nextafter(100000000.7, 1e9)},
                  {std::nextafter(1.0, 2.0), 100000000.7}}});
  all.push_back({"tenths as read", read_rows({{"0.1", "0.3"}, {"0.2", "0.2"}, {"0.3", "0.7"}})});
  all.push_back({"constant variable at 10^8", read_rows({{"1", "100000000.7"}, {"2", "100000000.7"},
                                                        {"4", "100000000.7"}})});
  all.push_back({"constant variable near the smallest doubles", {{1.0, -3.3e-300}, {2.0, -3.3e-300}}});

  // One variable from 10^-12 to 10^12, beside plain ones.
  data_rows mixed = six_digit_rows(400, 3, 3);
  std::mt19937_64 engine(4);
  std::uniform_real_distribution<double> exponent(-12.0, 12.0);
  for (auto& row : mixed) row.push_back(row[0] * std::pow(10.0, exponent(engine)));
  all.push_back({"mixed magnitudes in one variable", mixed});

  data_rows extremes = six_digit_rows(50, 3, 5);
  for (auto& row : extremes) {
    row[0] *= 1e-200;
    row[1] *= 1e200;
  }
  all.push_back({"values whose products leave the range of doubles", extremes});

  all.push_back({"6 significant digits over several blocks", six_digit_rows(2600, 5, 6)});

  // Values just below 1 with all 53 bits: the parts are as large as the
  // bound allows, so the level sums reach 2^53 units within a block.
  data_rows full;
  std::mt19937_64 bits(8);
  for (int i = 0; i < 5000; ++i) {
    full.emplace_back();
    for (int j = 0; j < 3; ++j) full.back().push_back(1.0 - std::ldexp(static_cast<double>(bits() >> 21), -53));
  }
  all.push_back({"values that fill their bounds over several blocks", full});

  // The magnitude jumps after 1500 observations: new bounds, and values
  // beyond the old ones.
  data_rows jump = six_digit_rows(3000, 3, 7);
  for (std::size_t i = 1500; i < jump.size(); ++i) {
    jump[i][0] = jump[i][0] * 1024.0 + 50.0;
    jump[i][2] = jump[i][2] / 3.0;
  }
  all.push_back({"magnitudes that change in the middle", jump});
  return all;
}

TEST(ExactMomentsTest, DeviationsAndCorrelationsAreTheExactValuesRoundedOnce) {
  for (const moments_case& c : cases()) {
    SCOPED_TRACE(c.name);
    const std::map<std::string, std::string> reference = exact_reference(c.rows);
    ASSERT_FALSE(reference.empty()) << "exact_moments_reference.py printed nothing";
    const int variables = static_cast<int>(c.rows.front().size());
    const pass_result one_pass = pass_moments(c.rows, 1);
    // Two threads; five share even a pair of variables out unevenly.
    const pass_result two_pass = pass_moments(c.rows, 2);
    const pass_result five_pass = pass_moments(c.rows, 5);
    for (const pass_result* result : {&one_pass, &two_pass, &five_pass}) {
      for (const auto& [pair, exact] : result->products) {
        EXPECT_EQ(exact, reference.at(pair)) << "sum of products " << pair;
      }
    }
    const rounded_moments& one = one_pass.moments;
    const rounded_moments& two = two_pass.moments;
    const rounded_moments& five = five_pass.moments;
    EXPECT_EQ(one.failed, two.failed);
    EXPECT_EQ(one.variable, two.variable);
    EXPECT_EQ(one.failed, five.failed);
    EXPECT_EQ(five.deviations, one.deviations);
    EXPECT_EQ(five.correlations, one.correlations);

    int first_constant = -1;
    for (int j = 0; j < variables && first_constant < 0; ++j) {
      if (reference.at("sd v" + std::to_string(j + 1)) == "zero") first_constant = j;
    }
    if (first_constant >= 0) {
      EXPECT_EQ(one.failed, rounded_moments::failure::zero_variance);
      EXPECT_EQ(one.variable, first_constant);
      continue;
    }
    ASSERT_EQ(one.failed, rounded_moments::failure::none);
    ASSERT_EQ(two.failed, rounded_moments::failure::none);
    for (int j = 0; j < variables; ++j) {
      const std::string key = "sd v" + std::to_string(j + 1);
      const double expected = std::strtod(reference.at(key).c_str(), nullptr);
      EXPECT_EQ(bits(one.deviations[j]), bits(expected)) << key << ": " << shortest(one.deviations[j]);
      EXPECT_EQ(bits(two.deviations[j]), bits(one.deviations[j])) << key << " with two threads";
      for (int k = 0; k < variables; ++k) {
        const double r = one.correlations[static_cast<std::size_t>(j * variables + k)];
        EXPECT_EQ(bits(two.correlations[static_cast<std::size_t>(j * variables + k)]), bits(r));
        if (j == k) {
          EXPECT_EQ(r, 1.0);
        } else {
          const std::string pair = "r v" + std::to_string(std::min(j, k) + 1) + " v" + std::to_string(std::max(j, k) + 1);
          const double exact = std::strtod(reference.at(pair).c_str(), nullptr);
          EXPECT_EQ(bits(r), bits(exact)) << pair << ": " << shortest(r);
        }
      }
    }
    if (!c.written_deviation.empty()) {
      EXPECT_EQ(format_general(one.deviations[0], 6).view(), c.written_deviation);
    }
  }
}

// A variable whose values stray far from its first ones gives some pairs
// sums that leave their windows and need a whole exact sum; with no room for
// one the pass says its sums are not whole, and with room for just the pairs
// that need one the results are the same.
TEST(ExactMomentsTest, PairsThatLeaveTheirWindowsNeedRoomOfTheirOwn) {
  // The fourth variable runs from 10^-30 to 10^30.
  data_rows extremes = six_digit_rows(400, 3, 3);
  std::mt19937_64 engine(4);
  std::uniform_real_distribution<double> exponent(-30.0, 30.0);
  for (auto& row : extremes) row.push_back(row[0] * std::pow(10.0, exponent(engine)));
  const pass_result roomy = pass_moments(extremes, 1);
  std::size_t needed = 0;
  for (std::size_t room = 0; room <= 10; ++room) {
    moment_pipeline pipeline(4, 1, room);
    for (const auto& row : extremes) {
      double* into = pipeline.next_row();
      for (int j = 0; j < 4; ++j) into[j] = row[static_cast<std::size_t>(j)];
      pipeline.commit_row();
    }
    pipeline.finish();
    if (!pipeline.within_limit()) continue;
    needed = room;
    break;
  }
  // At most the four pairs of the fourth variable.
  EXPECT_GT(needed, 0u);
  EXPECT_LE(needed, 4u);
  const pass_result tight = pass_moments(extremes, 1, needed);
  EXPECT_EQ(tight.products, roomy.products);
  EXPECT_EQ(tight.moments.correlations, roomy.moments.correlations);

  // Plain data never need one.
  const data_rows plain = six_digit_rows(3000, 4, 9);
  EXPECT_EQ(pass_moments(plain, 2, 0).products, pass_moments(plain, 2).products);
}

}  // namespace
}  // namespace tarvona::testing
