// Which cells are numbers, what the data set holds for them, and that tarvona
// reads that text to the value the cell denotes: every accepted cell is
// imported, read back with the program's reader, and compared with strtod of
// the typed decimal (an independent conversion).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "import/csv_import.h"
#include "import/number_cell.h"
#include "matrix/matrix.h"
#include "support/e2e.h"
#include "text/number_text.h"
#include "text/token_reader.h"

namespace tarvona::testing {
namespace {

struct imported {
  bool ok = false;
  std::string error;
  std::string data_set;
};

// Imports in process through import_csv rather than the binary. The temporary directory is removed
// on return, so only the data set's text survives, and that text is empty when no file was
// written.
imported import_text(const std::string& csv, const import_options& options) {
  temp_dir dir;
  dir.write("in.csv", csv);
  // The file is opened "rb" so CR LF bytes reach the importer unchanged, and the deleter closes it
  // when the function returns.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> input(std::fopen(dir.file("in.csv").c_str(), "rb"), std::fclose);
  import_report report;
  imported result;
  result.ok = import_csv(input.get(), "in.csv", dir.file("X.dat"), options, report, &result.error);
  result.data_set = dir.exists("X.dat") ? dir.read("X.dat") : "";
  return result;
}

// The third token of row 1 of a one-variable data set: "1 1 \r\nx \r\nO1 <value> \r\n".
std::string value_token(const std::string& data_set) {
  // For "1 1 \r\nx \r\nO1 1e3 \r\n" the value starts three bytes after "O1 " and ends at the space
  // before \r\n, which gives "1e3".
  std::size_t row = data_set.find("O1 ");
  std::size_t end = data_set.find(' ', row + 3);
  return data_set.substr(row + 3, end - row - 3);
}

double strtod_of(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// Plain == treats -0 and +0 as equal; the sign-bit check makes the "-0" case prove that the sign
// survives.
bool same_double(double a, double b) { return a == b && std::signbit(a) == std::signbit(b); }

// written is the token expected in the data set: quotes and blanks are trimmed and a decimal comma
// becomes a point, but otherwise the text is kept as typed.
struct accepted_cell {
  const char* cell;  ///< as it stands in the CSV (quoted when it has blanks)
  const char* written;
  bool decimal_comma;
};

TEST(NumberCellTest, AcceptedCellsAreWrittenAsTypedAndReadToTheirValue) {
  // "1e-400" underflows to zero and is accepted, while "1e400" overflows and is refused below, so
  // the two go different ways.
  const accepted_cell cells[] = {
      {"1e3", "1e3", false},
      {"+.5", "+.5", false},
      {"-0", "-0", false},
      {"1.", "1.", false},
      {".5", ".5", false},
      {"\" 12 \"", "12", false},
      {"007", "007", false},
      {"1E+02", "1E+02", false},
      {"-2.5e-3", "-2.5e-3", false},
      {"123456789012345678901234567890", "123456789012345678901234567890", false},
      {"0.1000000000000000055511151231257827", "0.1000000000000000055511151231257827", false},
      {"2.2250738585072011e-308", "2.2250738585072011e-308", false},
      {"4.9e-324", "4.9e-324", false},
      {"1e-400", "1e-400", false},
      {"1.7976931348623157e308", "1.7976931348623157e308", false},
      {"\"1,5\"", "1.5", true},
      {"\"-,5\"", "-.5", true},
      {"\"1,\"", "1.", true},
      {"\"1,5e3\"", "1.5e3", true},
  };
  for (const accepted_cell& c : cells) {
    SCOPED_TRACE(c.cell);
    import_options options;
    options.decimal_comma = c.decimal_comma;
    // With the one-column header "x" the data set is always "1 1 \r\nx \r\nO1 <value> \r\n", which
    // is the shape value_token relies on.
    imported result = import_text(std::string("x\n") + c.cell + "\n", options);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ("1 1 \r\nx \r\nO1 " + std::string(c.written) + " \r\n", result.data_set);
    double expected = strtod_of(c.written);
    // The same value is read twice, by to_number on the token and by matrix::from_file on the
    // whole file, and both must match strtod including the sign.
    EXPECT_TRUE(same_double(expected, to_number(value_token(result.data_set))));
    // A fresh directory is needed because the one import_text used is already gone.
    temp_dir dir;
    dir.write("X.dat", result.data_set);
    matrix read = matrix::from_file(dir.file("X.dat"));
    EXPECT_TRUE(same_double(expected, read.val(0, 0)));
  }
}

struct refused_cell {
  const char* cell;
  const char* message;  ///< the end of the error, after the cell's place
};

TEST(NumberCellTest, RefusedCellsNameThemselves) {
  // A cell that is not a number suggests --exclude first, while a non-finite one suggests --na
  // first. The marker in the hint is quoted as a shell word, as in '1 000'.
  const refused_cell cells[] = {
      {"0x10", "\"0x10\" is not a number; exclude the column (--exclude y) or declare the missing-value marker (--na 0x10)"},
      {"\"1 000\"", "\"1 000\" is not a number; exclude the column (--exclude y) or declare the missing-value marker "
                    "(--na '1 000')"},
      {"inf", "\"inf\" is not a finite number; declare the missing-value marker (--na inf) or exclude the column "
              "(--exclude y)"},
      {"nan", "\"nan\" is not a finite number; declare the missing-value marker (--na nan) or exclude the column "
              "(--exclude y)"},
      {"-Infinity", "\"-Infinity\" is not a finite number; declare the missing-value marker (--na -Infinity) or "
                    "exclude the column (--exclude y)"},
      {"1e400", "\"1e400\" is beyond the range of a double"},
      {"-1e999999999999", "\"-1e999999999999\" is beyond the range of a double"},
      {"\"1,5\"", "\"1,5\" has a decimal comma; give --decimal-comma if the file's numbers have them"},
  };
  for (const refused_cell& c : cells) {
    SCOPED_TRACE(c.cell);
    imported result = import_text(std::string("x,y\n1,2\n3,") + c.cell + "\n", import_options());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ("in.csv, line 3, column 2 (\"y\"): " + std::string(c.message), result.error);
    EXPECT_EQ("", result.data_set);
  }
}

TEST(NumberCellTest, ShapesOfNumbersAndNonNumbers) {
  struct shape_case {
    const char* text;
    number_shape shape;
  };
  // "1e3" counts as whole because it has no point. An exponent without digits, a hex float, an
  // underscore and non-ASCII digits are all not numbers.
  const shape_case cases[] = {
      {"42", number_shape::whole},       {"-7", number_shape::whole},       {"1e3", number_shape::whole},
      {"2.5", number_shape::with_point}, {"1.", number_shape::with_point},  {".5e-2", number_shape::with_point},
      {"2,5", number_shape::with_comma}, {",5", number_shape::with_comma},  {"", number_shape::not_a_number},
      {"+", number_shape::not_a_number}, {".", number_shape::not_a_number}, {"-.", number_shape::not_a_number},
      {"1e", number_shape::not_a_number}, {"e3", number_shape::not_a_number}, {"1e+", number_shape::not_a_number},
      {"1.2.3", number_shape::not_a_number}, {"1.2,3", number_shape::not_a_number},
      {"--1", number_shape::not_a_number}, {"12%", number_shape::not_a_number},
      {"1_000", number_shape::not_a_number}, {"0x1p3", number_shape::not_a_number},
      {"1d3", number_shape::not_a_number}, {"\xD9\xA1\xD9\xA2", number_shape::not_a_number},
  };
  for (const shape_case& c : cases) {
    EXPECT_EQ(c.shape, shape_of_number(c.text)) << c.text;
  }
}

TEST(NumberCellTest, InfinityDeclaredMissingIsMissing) {
  import_options options;
  options.missing_markers.push_back("inf");
  imported result = import_text("x,y\n1,2\ninf,3\n4,5\n", options);
  ASSERT_TRUE(result.ok) << result.error;
  // The row holding inf is dropped as missing, and labels keep their data-row numbers, so O3
  // follows O1.
  EXPECT_EQ("2 2 \r\nx y \r\nO1 1 2 \r\nO3 4 5 \r\n", result.data_set);
}

TEST(NumberCellTest, NumberLongerThanATokenIsRefused) {
  // The number is one digit longer than the reader's maximum token size.
  std::string digits(token_reader::max_token_size + 1, '1');
  imported result = import_text("x\n1\n" + digits + "\n", import_options());
  EXPECT_FALSE(result.ok);
  EXPECT_EQ("in.csv, line 3, column 1 (\"x\"): a number of more than 65536 characters", result.error);
}

}  // namespace
}  // namespace tarvona::testing
