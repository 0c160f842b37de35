// Headers that announce more than memory can hold end with a clean error
// before anything is allocated for them: a header that lies about a small
// file is refused as a damaged file, and an honest file whose matrices would
// pass the matrix memory bound (8 GiB) ends with a matrix error.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "run/console.h"
#include "run/fatal_error.h"
#include "e2e/driver_transcript.h"
#include "matrix/matrix.h"
#include "matrix/memory_limit.h"
#include "support/e2e.h"

namespace tarvona::testing {
namespace {

// Far below the 8 GiB and more that the refused matrices would take.
constexpr long memory_ceiling_kb = 512 * 1024;

/// A complete raw data file of `rows` observations of `columns` variables
/// with one-byte tokens.
std::string honest_data(int rows, int columns) {
  std::string data = std::to_string(rows) + " " + std::to_string(columns) + " \n";
  for (int j = 0; j < columns; ++j) data += "v ";
  data += "\n";
  for (int i = 0; i < rows; ++i) {
    data += "o";
    for (int j = 0; j < columns; ++j) data += (i + j) % 2 ? " 1" : " 2";
    data += " \n";
  }
  return data;
}

struct memory_case {
  const char* name;
  std::string data;
  std::vector<std::string> args;
  std::string expected_end;  ///< the console from the line after "Analysis began"
};

const std::vector<memory_case>& memory_cases() {
  static const std::vector<memory_case> cases = {
      // 40000 x 40000 correlations take 12.8 GB: over the bound.
      {"WideDataSet",
       honest_data(2, 40000),
       {"s"},
       "Note: The raw data file has 2 subjects and 40000 variables.\nMatrix: NOT ENOUGH MEMORY FOR MATRIX "
       "\n"},
      // 11000 x 11000 correlations fit (0.97 GB), but the exact sums of the
      // products of every pair of variables behind them do not.
      {"WideDataSetForTheExactSums",
       honest_data(2, 11000),
       {"s"},
       "Note: The raw data file has 2 subjects and 11000 variables.\nMatrix: NOT ENOUGH MEMORY FOR MATRIX "
       "\n"},
      // The same in a Q-type run: 40000 observations become the variables.
      {"LongDataSetQType",
       honest_data(40000, 2),
       {"s", "-Q"},
       "Note: The raw data file has 2 subjects and 40000 variables.\nMatrix: NOT ENOUGH MEMORY FOR MATRIX "
       "\n"},
      // A lying header: its counts would need 2^32 values of a tiny file.
      {"LyingHeader",
       "65536 65536 \nv v \no 1 2 \n",
       {"s"},
       "Note: The raw data file has 65536 subjects and 65536 variables.\n" +
           fatal_lines("CORRELATION: ERROR IN RAW DATA FILE", "S.DAT")},
      {"LyingHeaderQType",
       "65536 65536 \nv v \no 1 2 \n",
       {"s", "-Q"},
       "Matrix: ERROR IN MATRIX FILE S.DAT\n"},
  };
  return cases;
}

class MemoryBoundTest : public ::testing::TestWithParam<memory_case> {};

TEST_P(MemoryBoundTest, RefusedBeforeAllocating) {
  const memory_case& test = GetParam();
  temp_dir dir;
  dir.write("S.dat", test.data);
  run_result result = run_tarvona_binary(dir, test.args);
  EXPECT_EQ(result.exit_code, 1);
  std::string masked = mask_times(result.output);
  const std::string began = "Analysis began <time>\n";
  std::size_t at = masked.find(began);
  EXPECT_EQ(at == std::string::npos ? masked : masked.substr(at + began.size()), test.expected_end);
  EXPECT_EQ(result.errors, "");
  EXPECT_LT(result.peak_memory_kb, memory_ceiling_kb);
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryBoundTest, ::testing::ValuesIn(memory_cases()),
                         [](const ::testing::TestParamInfo<memory_case>& info) { return info.param.name; });

// Dimensions whose byte count overflows even 64 bits are refused, not wrapped
// into a small allocation.
TEST(MemoryLimitTest, OverflowingDimensionsAreRefused) {
  EXPECT_FALSE(fits_memory_limit(INT_MAX, INT_MAX));
  EXPECT_FALSE(fits_memory_limit(65536, 65536));
  EXPECT_TRUE(fits_memory_limit(1000, 1000));
  std::string text;
  con().capture(&text);
  int exit_code = 0;
  try {
    matrix huge(INT_MAX, INT_MAX);
  } catch (const run_ended& ended) {
    print_run_end(ended);
    exit_code = ended.exit_code;
  }
  con().reset();
  EXPECT_EQ(exit_code, 1);
  EXPECT_EQ(text, "Matrix: NOT ENOUGH MEMORY FOR MATRIX \n");
}

}  // namespace
}  // namespace tarvona::testing
