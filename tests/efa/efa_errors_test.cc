// What tarvona-efa refuses, with its exact messages and exit codes: usage
// errors (2) and input it cannot use (1).
#include <gtest/gtest.h>

#include "support/e2e.h"

namespace tarvona::testing {
namespace {

// The closing line of every usage error (exit code 2). Cases that exit 1 leave it off, so each
// expected message also shows which kind of refusal it is.
const std::string hint = "Try 'tarvona-efa --help' for more information.\n";

// One parameter of EfaErrorTest. The name becomes the test's name through the lambda at the end of
// INSTANTIATE_TEST_SUITE_P, so it must be a valid test name. The args go to the binary after its
// path.
struct error_case {
  const char* name;
  std::vector<std::string> args;
  int exit_code;
  // Compared with EXPECT_EQ, so one extra or missing line of standard error fails the case.
  std::string message;  ///< the whole of standard error
};

// A 3 x 3 matrix file with these rows (labels A, B, C).
std::string matrix_file(const std::vector<std::string>& rows, int columns = 3) {
  // Header "rows columns", then the labels row, each line ending in a space and \r\n. With two
  // rows and the default 3 columns the header reads "2 3", which RECT.cor relies on for its "2 x
  // 3, not square". The labels row is always "A B C", whatever columns is.
  std::string text = std::to_string(rows.size()) + " " + std::to_string(columns) + " \r\nA B C \r\n";
  // Row labels come from this four-entry array, so callers give at most four rows.
  const char* labels[] = {"A", "B", "C", "D"};
  for (std::size_t i = 0; i < rows.size(); ++i) text += std::string(labels[i]) + " " + rows[i] + " \r\n";
  return text;
}

// Runs EndsWithItsMessage once for each error_case given below.
class EfaErrorTest : public ::testing::TestWithParam<error_case> {};

TEST_P(EfaErrorTest, EndsWithItsMessage) {
  const error_case& data = GetParam();
  // Each case gets a fresh directory holding every input file, so any case can name any of them.
  // Data sets are named in lower case ("survey", "const") and opened as upper-case .dat files, as
  // the missing_data_set message (NOSUCH.dat) shows.
  temp_dir dir;
  dir.write("SURVEY.dat", read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat"));
  // Two rows of three columns: the 2 x 3 matrix of not_square.
  dir.write("RECT.cor", matrix_file({"1 0.5 0.2", "0.5 1 0.3"}));
  // Rows A and B disagree at (A,B): 0.5 against 0.4, the pair the not_symmetric message names.
  dir.write("ASYM.cor", matrix_file({"1 0.5 0.2", "0.4 1 0.3", "0.2 0.3 1"}));
  // B's diagonal is 0.9; the matrix is otherwise symmetric, so the diagonal check is the one that
  // fails.
  dir.write("DIAG.cor", matrix_file({"1 0.5 0.2", "0.5 0.9 0.3", "0.2 0.3 1"}));
  // Symmetric with unit diagonal, but singular. The determinant is 1(1 - 0.9216) - 0.6(0.6 -
  // 0.768) + 0.8(0.576 - 0.8) = 0.0784 + 0.1008 - 0.1792 = 0, hence smallest eigenvalue 0.
  dir.write("SING.cor", matrix_file({"1 0.6 0.8", "0.6 1 0.96", "0.8 0.96 1"}));
  // Indefinite: R(1,-1,1) = (-0.8, 0.8, -0.8), so -0.8 is an eigenvalue, the one the
  // not_positive_definite message reports.
  dir.write("NOTPD.cor", matrix_file({"1 0.9 -0.9", "0.9 1 0.9", "-0.9 0.9 1"}));
  // Y is 4 in all three observations while X varies, so only Y is reported as constant.
  dir.write("CONST.dat", "3 2 \r\nX Y \r\no1 1 4 \r\no2 2 4 \r\no3 3 4 \r\n");
  const run_result run = run_binary(TARVONA_COMPANION_BINARY, dir, data.args);
  EXPECT_EQ(data.exit_code, run.exit_code);
  EXPECT_EQ(data.message, run.errors);
  // A refusal prints nothing to standard output.
  EXPECT_EQ("", run.output);
  // The survey's .epa output must not appear either, so no case writes a result before refusing.
  EXPECT_FALSE(dir.exists("SURVEY.epa"));
}

// The last argument turns each case's name into its test name, such as
// Cases/EfaErrorTest.singular/….
INSTANTIATE_TEST_SUITE_P(
    Cases, EfaErrorTest,
    ::testing::Values(
        error_case{"no_data_set", {}, 2, "tarvona-efa: DATASET is required\n" + hint},
        error_case{"unknown_method",
                   {"survey", "--method", "wls"},
                   2,
                   "tarvona-efa: --method: not minres, ml, pa, pc, dwls or uls: wls\n" + hint},
        error_case{"dwls_without_polychoric",
                   {"survey", "--method", "dwls", "-n", "2"},
                   1,
                   "tarvona-efa: dwls fits the polychoric correlations of the data set's items: give --cor poly\n"},
        error_case{"uls_of_a_matrix_file",
                   {"survey", "--method", "uls", "--correlations", "DIAG.cor", "--observations", "50"},
                   1,
                   "tarvona-efa: uls fits the polychoric correlations of the data set's items: give --cor poly\n"},
        error_case{"dwls_with_negative_df",
                   {"survey", "--cor", "poly", "--method", "dwls", "-n", "8"},
                   1,
                   "tarvona-efa: 8 factors leave df = -2 for 12 variables; dwls needs df >= 0, at most 7 factors\n"},
        error_case{
            "unknown_rotation",
            {"survey", "--rotate", "Varimax"},
            2,
            "tarvona-efa: --rotate: not a rotation (none, varimax, quartimax, equamax, geominT, bentlerT, "
            "oblimin, quartimin, geominQ, bentlerQ, promax): Varimax\n" +
                hint},
        error_case{"zero_factors",
                   {"survey", "-n", "0"},
                   2,
                   "tarvona-efa: --factors: not a whole number from 1 to 100000: 0\n" + hint},
        error_case{"unknown_scores",
                   {"survey", "--scores", "anderson"},
                   2,
                   "tarvona-efa: --scores: not regression, bartlett, tenberge or none: anderson\n" + hint},
        error_case{"correlations_without_observations",
                   {"survey", "--correlations", "SING.cor"},
                   2,
                   "tarvona-efa: --correlations needs --observations N\n" + hint},
        error_case{"observations_without_correlations",
                   {"survey", "--observations", "100"},
                   2,
                   "tarvona-efa: --observations goes with --correlations\n" + hint},
        error_case{
            "scores_with_correlations",
            {"survey", "--correlations", "SING.cor", "--observations", "100", "--scores", "regression"},
            2,
            "tarvona-efa: --scores needs the data set's observations, which --correlations has not\n" + hint},
        error_case{"missing_data_set",
                   {"nosuch"},
                   1,
                   "tarvona-efa: cannot open NOSUCH.dat: No such file or directory\n"},
        error_case{"constant_variable",
                   {"const", "-n", "1"},
                   1,
                   "tarvona-efa: CONST.dat: variable Y is constant; leave it out (tarvona-check lists every "
                   "constant variable)\n"},
        error_case{"more_factors_than_variables",
                   {"survey", "-n", "13"},
                   1,
                   "tarvona-efa: --factors 13 is more than the 12 variables\n"},
        error_case{
            "ml_without_df",
            {"survey", "-n", "8", "--method", "ml"},
            1,
            "tarvona-efa: 8 factors leave df = -2 for 12 variables; ml needs df >= 0, at most 7 factors\n"},
        error_case{"not_square",
                   {"x", "--correlations", "RECT.cor", "--observations", "50"},
                   1,
                   "tarvona-efa: RECT.cor: the matrix is 2 x 3, not square\n"},
        error_case{"not_symmetric",
                   {"x", "--correlations", "ASYM.cor", "--observations", "50"},
                   1,
                   "tarvona-efa: ASYM.cor: not symmetric: row B holds 0.4 where row A holds 0.5\n"},
        error_case{"diagonal_not_one",
                   {"x", "--correlations", "DIAG.cor", "--observations", "50"},
                   1,
                   "tarvona-efa: DIAG.cor: not a correlation matrix: the diagonal holds 0.9 for B, not 1\n"},
        error_case{
            "singular",
            {"x", "--correlations", "SING.cor", "--observations", "50", "-n", "1"},
            1,
            "tarvona-efa: SING.cor: the correlation matrix is not positive definite (smallest eigenvalue "
            "0): C is a combination of A, B; tarvona-check names every such variable\n"},
        error_case{
            "not_positive_definite",
            {"x", "--correlations", "NOTPD.cor", "--observations", "50", "-n", "1"},
            1,
            "tarvona-efa: NOTPD.cor: the correlation matrix is not positive definite (smallest eigenvalue "
            "-0.8); tarvona-check names every such variable\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The help must exit 0, keep every line within 80 columns, and mention each option listed below.
TEST(EfaUsageTest, HelpFitsEightyColumnsAndNamesEveryOption) {
  temp_dir dir;
  const run_result run = run_binary(TARVONA_COMPANION_BINARY, dir, {"--help"});
  ASSERT_EQ(0, run.exit_code);
  // Walks the output one newline at a time. A line's length excludes its newline, and a failure
  // prints the line that is too long.
  std::size_t start = 0;
  while (start < run.output.size()) {
    const std::size_t end = run.output.find('\n', start);
    EXPECT_LE(end - start, 80u) << run.output.substr(start, end - start);
    start = end + 1;
  }
  // A plain substring search, so an option only has to appear somewhere in the help text.
  for (const char* option :
       {"--factors", "--method", "--rotate", "--gamma", "--epsilon", "--kappa", "--normalize",
        "--no-normalize", "--max-iterations", "--starts", "--seed", "--scores", "--correlations",
        "--observations", "--json", "--output-dir", "--version"})
    EXPECT_NE(std::string::npos, run.output.find(option)) << option;
}

}  // namespace
}  // namespace tarvona::testing
