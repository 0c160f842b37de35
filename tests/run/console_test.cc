// Held console flushes: the output is collected and written in pieces, and
// must arrive with the bytes and order of flushing every line.
#include "run/console.h"

#include <gtest/gtest.h>

#include <string>

#include "run/fatal_error.h"
#include "support/e2e.h"

namespace tarvona {
namespace {

using testing::read_file;
using testing::temp_dir;

// Lines of varying length, more than several held pieces' worth.
std::string print_lines(int count) {
  std::string expected;
  for (int i = 0; i < count; ++i) {
    std::string line = "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 90), '.');
    con() << line;
    con().end_line();
    expected += line + "\n";
  }
  return expected;
}

TEST(ConsoleTest, HeldFlushesWriteTheSameBytesInPieces) {
  temp_dir dir;
  const std::string path = dir.file("console.txt");
  ASSERT_TRUE(con().redirect(path));
  std::string expected = print_lines(3);  // flushed line by line
  con().hold_flushes();
  expected += print_lines(5000);
  // Pieces of 64 KiB have gone out; the rest waits for the release.
  std::string written = read_file(path);
  EXPECT_GE(written.size(), 64u * 1024u);
  EXPECT_LT(written.size(), expected.size());
  EXPECT_EQ(written, expected.substr(0, written.size()));
  con().release_flushes();
  EXPECT_EQ(read_file(path), expected);
  expected += print_lines(2);  // flushed line by line again
  EXPECT_EQ(read_file(path), expected);
  EXPECT_TRUE(con().finish());
  con().reset();
}

TEST(ConsoleTest, AnErrorWhileHeldComesAfterTheHeldLines) {
  temp_dir dir;
  const std::string path = dir.file("console.txt");
  ASSERT_TRUE(con().redirect(path));
  std::string expected;
  try {
    held_console_flushes held;
    expected = print_lines(10);
    con() << "partial";
    fatal_error("Print results: error in data file", "x.dat");
  } catch (const run_ended& ended) {
    EXPECT_EQ(ended.exit_code, 1);
    print_run_end(ended);
  }
  // Released while the error unwound: all of it is on disk before finish.
  EXPECT_EQ(read_file(path), expected + "partial\n<<**** FATAL ERROR ****>>\nPRINT RESULTS: ERROR IN DATA FILE X.DAT\n");
  con().reset();
}

}  // namespace
}  // namespace tarvona
