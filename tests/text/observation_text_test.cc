// Reading observations in bulk on several threads must give the labels and
// the bits of the values that the token reader and to_number give one token
// at a time, and fail where a token read would, whatever the line layout,
// the size of the chunks (so that they end at every byte of a small file)
// and the number of threads.
#include "text/observation_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "text/number_text.h"

namespace tarvona {
namespace {

using testing::temp_dir;

struct observations_read {
  std::vector<std::string> labels;
  std::vector<std::uint64_t> value_bits;
  bool complete = false;
  bool operator==(const observations_read&) const = default;
};

/// The observations one token at a time, as the correlation pass read them.
observations_read read_by_tokens(const std::string& file, int variables, int observations) {
  token_reader reader(file);
  observations_read result;
  std::string_view token;
  for (int i = 0; i < observations; ++i) {
    if (!reader.read(token)) return result;
    result.labels.emplace_back(token);
    for (int j = 0; j < variables; ++j) {
      if (!reader.read(token)) return result;
      result.value_bits.push_back(std::bit_cast<std::uint64_t>(to_number(token)));
    }
  }
  result.complete = true;
  return result;
}

observations_read read_in_bulk(const std::string& file, int variables, int observations, int threads,
                               std::size_t chunk_bytes, std::size_t piece_bytes) {
  token_reader reader(file);
  observation_text text(reader, variables, observations, threads, chunk_bytes, piece_bytes);
  observations_read result;
  int rows = 0;
  int read = 0;
  for (;;) {
    if (!text.next(rows)) return result;
    if (rows == 0) break;
    for (int r = 0; r < rows; ++r) {
      result.labels.emplace_back(text.label(r));
      for (int j = 0; j < variables; ++j) result.value_bits.push_back(std::bit_cast<std::uint64_t>(text.values(r)[j]));
    }
    read += rows;
  }
  result.complete = read == observations;
  return result;
}

struct layout_case {
  const char* name;
  std::string content;
  int variables;
  int observations;
};

TEST(ObservationTextTest, SameObservationsForEveryChunkAndThreadCount) {
  const std::string long_token(token_reader::max_token_size + 100, '7');
  const std::string long_label = "L" + std::string(token_reader::max_token_size + 10, 'x');
  const layout_case cases[] = {
      {"one observation a line", "o1 1.5 -2 3e2\no2 .25 4 -0\no3 7 8 9\n", 3, 3},
      {"observations wrapping across lines", "o1 1.5\n-2 3e2 o2\n.25\n4 -0 o3 7 8\n9\n", 3, 3},
      {"all on one line, tabs and blank lines", "\n\n o1\t1 2  o2 3\t\t4 o3 5 6 ", 2, 3},
      {"CR LF lines and a lone CR joining tokens", "o1 1\r2 3\r\no2 4 5\r\n", 2, 2},
      {"text after the observations is not read", "o1 1 2 o2 3 4 rest of file", 2, 2},
      {"byte 26 ends the file", std::string("o1 1 2 o2 3 4 \x1a o3 9 9 "), 2, 2},
      {"bytes next to the whitespace ones are not whitespace",
       std::string("a\x08b 1\x0e\x1f 2\x0b\x0cc\x89\xa0\x8d 3\t\r\n\x0b!\x85 4 5.5\x7f\xff 6 ") +
           std::string(20, ' ') + "longer\x01label\x80token 7 8 ",
       2, 3},
      {"labels and values of odd shapes", "+x 1e400 nan o-2 1.25e-3 -.5e+2 007 abc 1e\n", 2, 3},
      {"a value longer than a token may be", "o1 " + long_token + " 1 o2 2 3 ", 2, 2},
      {"a label longer than a token may be", long_label + " 1 2 o2 3 4\n", 2, 2},
      {"many short observations", [] {
         std::string text;
         for (int i = 0; i < 300; ++i) text += "r" + std::to_string(i) + " " + std::to_string(i * 0.37) + (i % 7 ? " " : "\n") + std::to_string(-i) + "\n";
         return text;
       }(), 2, 300},
      // Where a read fails: the file ends inside the last token, or early.
      {"last token not ended by whitespace", "o1 1 2 o2 3 4", 2, 2},
      {"too few tokens", "o1 1 2 o2 3 ", 2, 2},
      {"byte 26 inside the observations", std::string("o1 1 2 o2 3\x1a 4 "), 2, 2},
      {"empty", "", 2, 1},
  };
  for (const layout_case& c : cases) {
    SCOPED_TRACE(c.name);
    temp_dir dir;
    dir.write("d.dat", c.content);
    const std::string file = dir.file("d.dat");
    const observations_read expected = read_by_tokens(file, c.variables, c.observations);
    const std::size_t size = c.content.size();
    // Chunks ending at every byte of the short files; for the long ones a
    // few sizes around the long token.
    std::vector<std::size_t> chunks;
    if (size < 300) {
      for (std::size_t chunk = 1; chunk <= size + 1; ++chunk) chunks.push_back(chunk);
    } else {
      chunks = {1, 2, 3, 7, 16, 61, 100, 1000, 4000, 65535, 65536, 65537, 70000, 1 << 20};
    }
    for (int threads : {1, 2, 3}) {
      for (std::size_t chunk : chunks) {
        const observations_read actual = read_in_bulk(file, c.variables, c.observations, threads, chunk, 1);
        ASSERT_EQ(actual.complete, expected.complete) << threads << " threads, chunks of " << chunk;
        if (expected.complete) {
          ASSERT_EQ(actual.labels, expected.labels) << threads << " threads, chunks of " << chunk;
          ASSERT_EQ(actual.value_bits, expected.value_bits) << threads << " threads, chunks of " << chunk;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tarvona
