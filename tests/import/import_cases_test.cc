// tarvona-import end to end on a table of CSV files: each case compares the
// whole summary (or the one-line error) and the whole data set file written.
// A failed import must leave no file at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/import_run.h"

namespace tarvona::testing {
namespace {

// One end-to-end run: the CSV text and extra arguments go in, and every other field is what the
// run must produce. Each is compared whole rather than by substring, so any change in the wording,
// order or spacing of the summary fails the case.
struct import_case {
  // Passed to SCOPED_TRACE, so a failing expectation reports which row of the table it came from.
  const char* name;
  // Written to input.csv exactly as given, so a byte order mark, CRLF or bare LF endings and stray
  // blanks all reach the importer. In quotes_and_embedded_breaks the quoted "Ann\nBee" spans a
  // line break, and "" inside quotes stands for one quote, so four physical lines give 2 data rows
  // of 3 columns.
  std::string csv;
  // Appended after "input.csv t". An empty list runs with detection and defaults only, which the
  // summaries show as "detected" and "--missing listwise". "--columns z,x" both picks the columns
  // and sets their order, so T.dat lists z before x.
  std::vector<std::string> arguments;
  // Every case expects 0 or 1. The loop also requires T.dat to exist exactly when this is 0.
  int exit_code;
  std::string errors;    ///< standard error, whole
  std::string data_set;  ///< T.dat, whole; "" when the import fails
};

// Built once, on the first call, as a function-local static and returned by reference, so the
// table is not rebuilt for each use.
const std::vector<import_case>& cases() {
  // The default missing markers are empty, NA, N/A, NaN, . and -, and --na adds one more. In
  // listwise_counts_per_variable, rows A (y NA), B (x empty, y .) and D (x -, z N/A) are dropped:
  // 3 rows, with x and y missing twice and z once, leaving C and E. In mean_replaces_missing, x
  // has 1, 2 and 4, whose mean 7/3 prints as 2.3333333333333335, and y has 2 and 2.5, whose mean
  // is 2.25; these means fill the empty cells. In delimiter_tie the header has two commas and two
  // semicolons, so detection refuses.
  static const std::vector<import_case> table = {
    {"quotes_and_embedded_breaks",
     "id,\"Sleep, hours\",\"Mood \"\"today\"\"\"\r\n"
     "\"Ann\n"
     "Bee\",7,3\r\n"
     "\"R,2\",\"8\",\"4\"\r\n",
     {},
     0,
     "Read input.csv: 2 rows of 3 columns (delimiter comma, detected; decimal point).\n"
     "Observation labels: column 1, \"id\" (its first value, \"Ann\\nBee\", is not a number).\n"
     "Changed variable labels:\n"
     "  \"Sleep, hours\"   -> Sleep,_hou\n"
     "  \"Mood \\\"today\\\"\" -> Mood_\"toda\n"
     "Changed observation labels: 1\n"
     "  \"Ann\\nBee\" -> Ann_Bee\n"
     "Missing values: none.\n"
     "Wrote T.dat: 2 observations of 2 variables.\n"
     "Next: tarvona T\n",
     "2 2 \r\n"
     "Sleep,_hou Mood_\"toda \r\n"
     "Ann_Bee 7 3 \r\n"
     "R,2 8 4 \r\n"},
    {"bom_and_crlf",
     "\xEF\xBB\xBF""id,x,y\r\n"
     "A,1,2\r\n"
     "B,3,4\r\n",
     {},
     0,
     "Read input.csv: 2 rows of 3 columns (delimiter comma, detected; decimal point).\n"
     "Observation labels: column 1, \"id\" (its first value, \"A\", is not a number).\n"
     "Missing values: none.\n"
     "Wrote T.dat: 2 observations of 2 variables.\n"
     "Next: tarvona T\n",
     "2 2 \r\n"
     "x y \r\n"
     "A 1 2 \r\n"
     "B 3 4 \r\n"},
    {"semicolon_with_decimal_comma",
     ";Größe;Gewicht\r\n"
     "Anna;1,62;58,5\r\n"
     "Ben;1,80;75\r\n",
     {},
     0,
     "Read input.csv: 2 rows of 3 columns (delimiter semicolon, detected; decimal comma, detected).\n"
     "Observation labels: column 1 (its header is empty).\n"
     "Missing values: none.\n"
     "Wrote T.dat: 2 observations of 2 variables.\n"
     "Next: tarvona T\n",
     "2 2 \r\n"
     "Größe Gewicht \r\n"
     "Anna 1.62 58.5 \r\n"
     "Ben 1.80 75 \r\n"},
    {"semicolon_whole_numbers",
     "a;b\n"
     "1;2\n"
     "3;4\n",
     {},
     0,
     "Read input.csv: 2 rows of 2 columns (delimiter semicolon, detected; decimal point).\n"
     "Observation labels: O1, O2, ... by data row (no id column).\n"
     "Missing values: none.\n"
     "Wrote T.dat: 2 observations of 2 variables.\n"
     "Next: tarvona T\n",
     "2 2 \r\n"
     "a b \r\n"
     "O1 1 2 \r\n"
     "O2 3 4 \r\n"},
    {"tab_separated",
     "name\tx\ty\n"
     "A\t1.5\t2\n"
     "B\t3\t4e-2\n",
     {},
     0,
     "Read input.csv: 2 rows of 3 columns (delimiter tab, detected; decimal point).\n"
     "Observation labels: column 1, \"name\" (its first value, \"A\", is not a number).\n"
     "Missing values: none.\n"
     "Wrote T.dat: 2 observations of 2 variables.\n"
     "Next: tarvona T\n",
     "2 2 \r\n"
     "x y \r\n"
     "A 1.5 2 \r\n"
     "B 3 4e-2 \r\n"},
    {"id_from_empty_header",
     ",x,y\n"
     "101,1,2\n"
     "102,3,4\n",
     {},
     0,
     "Read input.csv: 2 rows of 3 columns (delimiter comma, detected; decimal point).\n"
     "Observation labels: column 1 (its header is empty).\n"
     "Missing values: none.\n"
     "Wrote T.dat: 2 observations of 2 variables.\n"
     "Next: tarvona T\n",
     "2 2 \r\n"
     "x y \r\n"
     "101 1 2 \r\n"
     "102 3 4 \r\n"},
    {"numeric_first_column_is_a_variable",
     "id,x\n"
     "101,1\n"
     "102,3\n",
     {},
     0,
     "Read input.csv: 2 rows of 2 columns (delimiter comma, detected; decimal point).\n"
     "Observation labels: O1, O2, ... by data row (no id column).\n"
     "Missing values: none.\n"
     "Wrote T.dat: 2 observations of 2 variables.\n"
     "Next: tarvona T\n",
     "2 2 \r\n"
     "id x \r\n"
     "O1 101 1 \r\n"
     "O2 102 3 \r\n"},
    {"id_named_in_the_middle",
     "x,who,y\n"
     "1,A,2\n"
     "3,B,4\n",
     {"--id", "who"},
     0,
     "Read input.csv: 2 rows of 3 columns (delimiter comma, detected; decimal point).\n"
     "Observation labels: column 2, \"who\" (--id).\n"
     "Missing values: none.\n"
     "Wrote T.dat: 2 observations of 2 variables.\n"
     "Next: tarvona T\n",
     "2 2 \r\n"
     "x y \r\n"
     "A 1 2 \r\n"
     "B 3 4 \r\n"},
    {"listwise_counts_per_variable",
     "id,x,y,z\n"
     "A,1,NA,3\n"
     "B,,.,6\n"
     "C,7,8,9\n"
     "D,-,11,N/A\n"
     "E,13,14,15\n",
     {},
     0,
     "Read input.csv: 5 rows of 4 columns (delimiter comma, detected; decimal point).\n"
     "Observation labels: column 1, \"id\" (its first value, \"A\", is not a number).\n"
     "Missing values (empty, NA, N/A, NaN, ., -): 3 rows dropped (--missing listwise).\n"
     "  x  2 missing\n"
     "  y  2 missing\n"
     "  z  1 missing\n"
     "Wrote T.dat: 2 observations of 3 variables.\n"
     "Next: tarvona T\n",
     "2 3 \r\n"
     "x y z \r\n"
     "C 7 8 9 \r\n"
     "E 13 14 15 \r\n"},
    {"mean_replaces_missing",
     "id,x,y\n"
     "A,1,NA\n"
     "B,,2\n"
     "C,2,2.5\n"
     "D,4,\n",
     {"--missing", "mean"},
     0,
     "Read input.csv: 4 rows of 3 columns (delimiter comma, detected; decimal point).\n"
     "Observation labels: column 1, \"id\" (its first value, \"A\", is not a number).\n"
     "Missing values (empty, NA, N/A, NaN, ., -): replaced by the variable's mean (--missing mean).\n"
     "  x  1 missing, mean 2.3333333333333335\n"
     "  y  2 missing, mean 2.25\n"
     "Wrote T.dat: 4 observations of 2 variables.\n"
     "Next: tarvona T\n",
     "4 2 \r\n"
     "x y \r\n"
     "A 1 2.25 \r\n"
     "B 2.3333333333333335 2 \r\n"
     "C 2 2.5 \r\n"
     "D 4 2.25 \r\n"},
    {"keep_writes_na",
     "id,x,y\n"
     "A,1,NA\n"
     "B,,2\n"
     "C,2,2.5\n"
     "D,4,\n",
     {"--missing", "keep"},
     0,
     "Read input.csv: 4 rows of 3 columns (delimiter comma, detected; decimal point).\n"
     "Observation labels: column 1, \"id\" (its first value, \"A\", is not a number).\n"
     "Missing values (empty, NA, N/A, NaN, ., -): written as NA (--missing keep).\n"
     "  x  1 missing\n"
     "  y  2 missing\n"
     "tarvona-check, tarvona-efa and tarvona-scales treat NA as a missing answer;\n"
     "the program tarvona does not (it reads NA as 0).\n"
     "Wrote T.dat: 4 observations of 2 variables.\n"
     "Next: tarvona T\n",
     "4 2 \r\n"
     "x y \r\n"
     "A 1 NA \r\n"
     "B NA 2 \r\n"
     "C 2 2.5 \r\n"
     "D 4 NA \r\n"},
    {"refuse_stops_at_first_missing",
     "id,x,y\n"
     "A,1,2\n"
     "B,3,NaN\n",
     {"--missing", "refuse"},
     1,
     "tarvona-import: input.csv, line 3, column 3 (\"y\"): a missing value, \"NaN\", which --missing refuse does not accept\n",
     ""},
    {"text_column",
     "id,x,comment\n"
     "A,1,fine\n"
     "B,2,\"too long, really\"\n",
     {},
     1,
     "tarvona-import: input.csv, line 2, column 3 (\"comment\"): \"fine\" is not a number; exclude the column (--exclude comment) or declare the missing-value marker (--na fine)\n",
     ""},
    {"text_column_excluded",
     "id,x,comment,y\n"
     "A,1,fine,2\n"
     "B,2,\"too long, really\",3\n",
     {"--exclude", "comment"},
     0,
     "Read input.csv: 2 rows of 4 columns (delimiter comma, detected; decimal point).\n"
     "Observation labels: column 1, \"id\" (its first value, \"A\", is not a number).\n"
     "Left out: \"comment\".\n"
     "Missing values: none.\n"
     "Wrote T.dat: 2 observations of 2 variables.\n"
     "Next: tarvona T\n",
     "2 2 \r\n"
     "x y \r\n"
     "A 1 2 \r\n"
     "B 2 3 \r\n"},
    {"columns_in_their_order",
     "id,x,y,z\n"
     "A,1,2,3\n"
     "B,4,5,6\n",
     {"--columns", "z,x"},
     0,
     "Read input.csv: 2 rows of 4 columns (delimiter comma, detected; decimal point).\n"
     "Observation labels: column 1, \"id\" (its first value, \"A\", is not a number).\n"
     "Left out: \"y\".\n"
     "Missing values: none.\n"
     "Wrote T.dat: 2 observations of 2 variables.\n"
     "Next: tarvona T\n",
     "2 2 \r\n"
     "z x \r\n"
     "A 3 1 \r\n"
     "B 6 4 \r\n"},
    {"declared_marker",
     "id,x,y\n"
     "A,1,2\n"
     "B,-99,4\n"
     "C,5,6\n",
     {"--na", "-99"},
     0,
     "Read input.csv: 3 rows of 3 columns (delimiter comma, detected; decimal point).\n"
     "Observation labels: column 1, \"id\" (its first value, \"A\", is not a number).\n"
     "Missing values (empty, NA, N/A, NaN, ., -, -99): 1 row dropped (--missing listwise).\n"
     "  x  1 missing\n"
     "Wrote T.dat: 2 observations of 2 variables.\n"
     "Next: tarvona T\n",
     "2 2 \r\n"
     "x y \r\n"
     "A 1 2 \r\n"
     "C 5 6 \r\n"},
    {"labels_made_valid",
     "id,How I sleep,verylongnameA,verylongnameB,Übermäßig,,x\n"
     "\"Anna Maria\",1,2,3,4,5,6\n"
     "Jürgen-Alexander,1,2,3,4,5,6\n"
     ",1,2,3,4,5,6\n"
     "R4,1,2,3,4,5,6\n"
     "R4,1,2,3,4,5,6\n",
     {},
     0,
     "Read input.csv: 5 rows of 7 columns (delimiter comma, detected; decimal point).\n"
     "Observation labels: column 1, \"id\" (its first value, \"Anna Maria\", is not a number).\n"
     "Changed variable labels:\n"
     "  \"How I sleep\"   -> How_I_slee\n"
     "  \"verylongnameA\" -> verylongna\n"
     "  \"verylongnameB\" -> verylong_2\n"
     "  \"Übermäßig\"     -> _Übermä\n"
     "  \"\"              -> V6\n"
     "Changed observation labels: 4\n"
     "  \"Anna Maria\"       -> Anna_Maria\n"
     "  \"Jürgen-Alexander\" -> Jürgen-Al\n"
     "  \"\"                 -> O3\n"
     "  \"R4\"               -> R4_2\n"
     "Missing values: none.\n"
     "Wrote T.dat: 5 observations of 6 variables.\n"
     "Next: tarvona T\n",
     "5 6 \r\n"
     "How_I_slee verylongna verylong_2 _Übermä V6 x \r\n"
     "Anna_Maria 1 2 3 4 5 6 \r\n"
     "Jürgen-Al 1 2 3 4 5 6 \r\n"
     "O3 1 2 3 4 5 6 \r\n"
     "R4 1 2 3 4 5 6 \r\n"
     "R4_2 1 2 3 4 5 6 \r\n"},
    {"empty_file",
     "",
     {},
     1,
     "tarvona-import: input.csv: the input is empty: no header row\n",
     ""},
    {"header_only",
     "id,x,y\r\n",
     {},
     1,
     "tarvona-import: input.csv: no data rows: the input has only its header row\n",
     ""},
    {"ragged_short_row",
     "id,x,y\n"
     "A,1,2\n"
     "B,3\n",
     {},
     1,
     "tarvona-import: input.csv, line 3: 2 cells, but the header row has 3\n",
     ""},
    {"ragged_long_row",
     "id,x,y\n"
     "A,1,2\n"
     "\n"
     "B,3,4,5\n",
     {},
     1,
     "tarvona-import: input.csv, line 4: 4 cells, but the header row has 3\n",
     ""},
    {"blank_lines_and_blanks_around_cells",
     "\n"
     "id , x , y\n"
     "\n"
     "  A ,  1 , 2\n"
     "\n"
     " B,3, 4  \n"
     "\n",
     {},
     0,
     "Read input.csv: 2 rows of 3 columns (delimiter comma, detected; decimal point).\n"
     "Observation labels: column 1, \"id\" (its first value, \"A\", is not a number).\n"
     "Missing values: none.\n"
     "Wrote T.dat: 2 observations of 2 variables.\n"
     "Next: tarvona T\n",
     "2 2 \r\n"
     "x y \r\n"
     "A 1 2 \r\n"
     "B 3 4 \r\n"},
    {"delimiter_tie",
     "a,b;c;d,e\n"
     "1,2;3;4,5\n",
     {},
     1,
     "tarvona-import: input.csv: cannot tell the delimiter: the header line has as many commas as semicolons; give --delimiter\n",
     ""},
    {"delimiter_given",
     "a,b;c;d,e\n"
     "1,2;3;4,5\n",
     {"--delimiter", ";"},
     0,
     "Read input.csv: 1 row of 3 columns (delimiter semicolon; decimal comma, detected).\n"
     "Observation labels: O1, O2, ... by data row (no id column).\n"
     "Missing values: none.\n"
     "Wrote T.dat: 1 observation of 3 variables.\n"
     "Note: tarvona needs at least 2 observations and 2 variables.\n"
     "Next: tarvona T\n",
     "1 3 \r\n"
     "a,b c d,e \r\n"
     "O1 1.2 3 4.5 \r\n"},
    {"quote_inside_unquoted_cell",
     "id,x\n"
     "A,5'11\"\n",
     {},
     1,
     "tarvona-import: input.csv, line 2, column 2: a quote inside an unquoted cell, or text after a closing quote\n",
     ""},
    {"input_ends_inside_quotes",
     "id,x\n"
     "A,1\n"
     "\"B,2\n",
     {},
     1,
     "tarvona-import: input.csv: the input ends inside the quoted cell that starts on line 3\n",
     ""},
    {"mixed_decimal_marks",
     "id;x;y\n"
     "A;1,5;2\n"
     "B;3;2.5\n",
     {},
     1,
     "tarvona-import: input.csv, line 3, column 3 (\"y\"): \"2.5\" has a decimal point, but an earlier number has a decimal comma (line 2, column 2: \"1,5\")\n",
     ""},
    {"not_finite",
     "id,x\n"
     "A,1\n"
     "B,-inf\n",
     {},
     1,
     "tarvona-import: input.csv, line 3, column 2 (\"x\"): \"-inf\" is not a finite number; declare the missing-value marker (--na -inf) or exclude the column (--exclude x)\n",
     ""},
    {"nan_declared_missing",
     "id,x,y\n"
     "A,1,2\n"
     "B,nan,3\n"
     "C,4,5\n",
     {"--na", "nan"},
     0,
     "Read input.csv: 3 rows of 3 columns (delimiter comma, detected; decimal point).\n"
     "Observation labels: column 1, \"id\" (its first value, \"A\", is not a number).\n"
     "Missing values (empty, NA, N/A, NaN, ., -, nan): 1 row dropped (--missing listwise).\n"
     "  x  1 missing\n"
     "Wrote T.dat: 2 observations of 2 variables.\n"
     "Next: tarvona T\n",
     "2 2 \r\n"
     "x y \r\n"
     "A 1 2 \r\n"
     "C 4 5 \r\n"},
    {"out_of_range",
     "id,x\n"
     "A,1\n"
     "B,2e308\n",
     {},
     1,
     "tarvona-import: input.csv, line 3, column 2 (\"x\"): \"2e308\" is beyond the range of a double\n",
     ""},
    {"wrong_delimiter_detected",
     "Größe, cm, Gewicht;kg\n"
     "1,5;2\n",
     {},
     1,
     "tarvona-import: input.csv, line 2: 2 cells, but the header row has 3 (the delimiter was taken to be a comma; give --delimiter if not)\n",
     ""},
    {"many_ids_changed",
     "id,x,y\n"
     "respondent_0001,1,1\n"
     "respondent_0002,2,2\n"
     "respondent_0003,3,0\n"
     "respondent_0004,4,1\n"
     "respondent_0005,5,2\n"
     "respondent_0006,6,0\n"
     "respondent_0007,7,1\n"
     "respondent_0008,8,2\n",
     {},
     0,
     "Read input.csv: 8 rows of 3 columns (delimiter comma, detected; decimal point).\n"
     "Observation labels: column 1, \"id\" (its first value, \"respondent_0001\", is not a number).\n"
     "Changed observation labels: 8\n"
     "  \"respondent_0001\" -> respon0001\n"
     "  \"respondent_0002\" -> respon0002\n"
     "  \"respondent_0003\" -> respon0003\n"
     "  \"respondent_0004\" -> respon0004\n"
     "  \"respondent_0005\" -> respon0005\n"
     "  ... and 3 more\n"
     "Missing values: none.\n"
     "Wrote T.dat: 8 observations of 2 variables.\n"
     "Next: tarvona T\n",
     "8 2 \r\n"
     "x y \r\n"
     "respon0001 1 1 \r\n"
     "respon0002 2 2 \r\n"
     "respon0003 3 0 \r\n"
     "respon0004 4 1 \r\n"
     "respon0005 5 2 \r\n"
     "respon0006 6 0 \r\n"
     "respon0007 7 1 \r\n"
     "respon0008 8 2 \r\n"},
  };
  // The static table lives until the program ends, so the reference stays valid for every caller.
  return table;
}

// All cases run inside one test with non-fatal expectations, so a failure in one case does not
// stop the rest from being checked.
TEST(ImportCasesTest, SummaryAndDataSet) {
  for (const import_case& c : cases()) {
    // Each expectation below carries the case name while this iteration runs.
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh directory that holds only input.csv.
    import_run run = run_import(c.csv, c.arguments);
    // Exit code 1 covers every refusal in the table, from an empty file to a value beyond the
    // range of a double such as 2e308.
    EXPECT_EQ(c.exit_code, run.exit_code);
    // The importer prints nothing on standard output, on success or on failure; the summary and
    // the error lines both go to standard error.
    EXPECT_EQ("", run.output);
    // In wrong_delimiter_detected the header has two commas and one semicolon, so the comma is
    // taken and the row "1,5;2" splits into 2 cells. The message then adds a hint to give
    // --delimiter.
    EXPECT_EQ(c.errors, run.errors);
    // A failed import must leave no T.dat at all, not even an empty or partial one, and a
    // successful import must write it.
    EXPECT_EQ(c.exit_code == 0, run.written);
    // Values keep their written form apart from a decimal comma becoming a point: 1,80 stays 1.80
    // rather than 1.8, and 4e-2 is not expanded. Mean replacement, by contrast, writes the full
    // computed value.
    EXPECT_EQ(c.data_set, run.data_set);
    // Any other file left in the directory fails the case. The streamed front() is evaluated only
    // when the expectation fails, that is, only when strays is not empty.
    EXPECT_TRUE(run.strays.empty()) << run.strays.front();
  }
}

}  // namespace
}  // namespace tarvona::testing
