/*
 * Tests writing and reading the matrix text format: the exact bytes written, the six-digit
 * precision a value keeps through a round trip, what the reader tolerates, and the files that end
 * the run. Each test works in its own temp_dir, so files from one case cannot be read by another.
 */
#include <string>

#include "run/fatal_error.h"
#include "matrix/matrix_test_support.h"
#include "support/e2e.h"

namespace tarvona {
namespace {

using testing::make_matrix;
using testing::output_of_ended_run;
using testing::same_bits;
using testing::set_column_labels;
using testing::set_row_labels;
using testing::temp_dir;

// Values from 1e-05 to 1e+06 exercise both plain and exponent notation in the written file.
matrix two_by_three() {
  matrix m = make_matrix({{1, 0.5, -2}, {1000000, 0.00001, 3.14159265}});
  set_row_labels(m, {"a", "b"});
  set_column_labels(m, {"x", "y", "z"});
  return m;
}

// The expected error line: the message, a space and the path in upper case.
std::string file_error_line(const std::string& upper_message, const std::string& path) {
  return "Matrix: " + upper_message + " " + to_upper(path) + "\n";
}

TEST(MatrixFileTest, WritesTheFormatByteForByte) {
  temp_dir dir;
  two_by_three().write_file(dir.file("m.cor"));
  // A header of row and column counts, the column labels, then a label and values per row; every
  // token is followed by a space and every line by CR LF, with six significant digits, so
  // 3.14159265 becomes 3.14159.
  EXPECT_EQ(dir.read("m.cor"), "2 3 \r\nx y z \r\na 1 0.5 -2 \r\nb 1e+06 1e-05 3.14159 \r\n");
}

TEST(MatrixFileTest, ReadsBackToSixDigits) {
  temp_dir dir;
  two_by_three().write_file(dir.file("m.cor"));
  // The expected values are the six-digit ones the file holds, not the originals.
  matrix expected = make_matrix({{1, 0.5, -2}, {1000000, 0.00001, 3.14159}});
  set_row_labels(expected, {"a", "b"});
  set_column_labels(expected, {"x", "y", "z"});
  EXPECT_TRUE(same_bits(expected, matrix::from_file(dir.file("m.cor"))));
}

TEST(MatrixFileTest, OnlyTheTokenOrderMatters) {
  matrix expected = make_matrix({{1, 0.5}, {15, 7}});
  set_row_labels(expected, {"a", "b"});
  set_column_labels(expected, {"x", "y"});
  struct layout {
    const char* name;
    std::string content;
  } layouts[] = {
      {"one line", "2 2 x y a 1 0.5 b 15 7 "},
      {"a token per line", "2\n2\nx\ny\na\n1\n0.5\nb\n15\n7\n"},
      {"CR LF line ends", "2 2\r\nx y\r\na 1 0.5\r\nb 15 7\r\n"},
      {"tabs, vertical tabs and form feeds", "2\t2\vx\fy a 1 0.5 b 15 7\t"},
      {"a lone CR joins its neighbours", "2 2\nx y\na 1 0.5\nb 1\r5 7\n"},
      {"Ctrl-Z ends the file",
       "2 2\nx y\na 1 0.5\nb 15 7 \x1a"
       "99 garbage"},
      {"surplus tokens are ignored", "2 2\nx y\na 1 0.5\nb 15 7\nc 8 9\n"},
      {"a value with letters after it", "2 2\nx y\na 1 0.5\nb 15 7kg\n"},
  };
  // Tokens are separated by spaces, tabs, vertical tabs, form feeds and line ends, but a lone CR
  // does not separate, so 1, CR, 5 reads as 15. Reading stops at Ctrl-Z, and tokens after the last
  // value are ignored.
  for (const layout& l : layouts) {
    SCOPED_TRACE(l.name);
    temp_dir dir;
    dir.write("m.dat", l.content);
    EXPECT_TRUE(same_bits(expected, matrix::from_file(dir.file("m.dat"))));
  }
}

TEST(MatrixFileTest, NonNumericTokensReadAsZero) {
  temp_dir dir;
  dir.write("m.dat", "1 2\nx y\na abc 1.5e\n");
  matrix m = matrix::from_file(dir.file("m.dat"));
  // abc reads as 0 and 1.5e as 1.5; neither ends the run.
  EXPECT_EQ(m.val(0, 0), 0.0);
  EXPECT_EQ(m.val(0, 1), 1.5);
}

TEST(MatrixFileTest, DamagedFilesEndTheRun) {
  struct damaged {
    const char* name;
    std::string content;
  } files[] = {
      {"no line end after the last value", "1 2\nx y\na 1 2"},
      {"fewer rows than announced", "3 2\nx y\na 1 2\nb 3 4\n"},
      {"a missing value", "1 2\nx y\na 1\n"},
      {"empty file", ""},
      {"Ctrl-Z before the last value", "1 2\nx y\na 1 \x1a 2\n"},
      {"negative rows", "-1 2\nx y\n"},
      {"a header far beyond the file", "2000000000 2000000000\nx y\n"},
  };
  // Short files, a missing line end after the last value, and a negative or oversized header all
  // end the run with the same message naming the file, instead of yielding a matrix.
  for (const damaged& f : files) {
    SCOPED_TRACE(f.name);
    temp_dir dir;
    dir.write("m.dat", f.content);
    EXPECT_EQ(output_of_ended_run([&] { (void)matrix::from_file(dir.file("m.dat")); }),
              file_error_line("ERROR IN MATRIX FILE", dir.file("m.dat")));
  }
}

TEST(MatrixFileTest, MissingAndUnwritableFiles) {
  temp_dir dir;
  const std::string missing = dir.file("data.cor");
  EXPECT_EQ(output_of_ended_run([&] { (void)matrix::from_file(missing); }),
            file_error_line("CANNOT OPEN MATRIX FILE", missing));
  const std::string unwritable = dir.file("no-such-directory/out.cor");
  EXPECT_EQ(output_of_ended_run([&] { two_by_three().write_file(unwritable); }),
            file_error_line("CANNOT OPEN OUTPUT MATRIX FILE", unwritable));
}

TEST(MatrixFileTest, FirstColumnsOnly) {
  matrix m(4, 5, 0.25);
  temp_dir dir;
  // With a column count, only the first 2 columns are written and the header announces 2.
  m.write_file(dir.file("m.uel"), 2);
  EXPECT_EQ(dir.read("m.uel"),
            "4 2 \r\nc1 c2 \r\nr1 0.25 0.25 \r\nr2 0.25 0.25 \r\nr3 0.25 0.25 \r\nr4 0.25 0.25 \r\n");
}

TEST(MatrixFileTest, EmptyShapes) {
  temp_dir dir;
  matrix(0, 2).write_file(dir.file("rows.dat"));
  EXPECT_EQ(dir.read("rows.dat"), "0 2 \r\nc1 c2 \r\n");
  matrix(2, 0).write_file(dir.file("columns.dat"));
  // With no columns the label line is empty and each row line holds just its label; that file
  // reads back as 2 x 0.
  EXPECT_EQ(dir.read("columns.dat"), "2 0 \r\n\r\nr1 \r\nr2 \r\n");
  EXPECT_TRUE(same_bits(matrix(2, 0), matrix::from_file(dir.file("columns.dat"))));
}

TEST(MatrixFileTest, GroupBreakMarkerByteSurvivesTheRoundTrip) {
  matrix m = make_matrix({{0.9}, {0.1}});
  m.setrowlab(0, "\xE1var");
  temp_dir dir;
  m.write_file(dir.file("m.dat"));
  EXPECT_EQ(matrix::from_file(dir.file("m.dat")).getrowlab(0), "\xE1var");
}

TEST(MatrixFileTest, LongLabelsAreCut) {
  temp_dir dir;
  dir.write("m.dat", "1 1\nverylongcolumnlabel\nverylongrowlabel 3\n");
  matrix m = matrix::from_file(dir.file("m.dat"));
  // Labels read from a file are cut to 10 bytes.
  EXPECT_EQ(m.getcollab(0), "verylongco");
  EXPECT_EQ(m.getrowlab(0), "verylongro");
  EXPECT_EQ(m.val(0, 0), 3);
}

}  // namespace
}  // namespace tarvona
