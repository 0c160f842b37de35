// The command line into run_settings: options, their values and their
// interplay, and the report letters of -P.
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "run/console.h"
#include "run/fatal_error.h"
#include "driver/run_sequence.h"
#include "run/run_settings.h"
#include "text/number_text.h"

namespace tarvona {
namespace {

// Six significant digits via format_general, so a field such as secondary_loading compares as
// short text (for example 4.8) rather than as raw bits.
std::string text_of(double value) { return std::string(format_general(value, 6).view()); }

/// Every field of the record by name, as text.
std::map<std::string, std::string> fields_of(const run_settings& run) {
  // Every field becomes text: chars as one-character strings, and bools and ints through
  // std::to_string, so true is "1". Comparing two maps then shows exactly which fields differ.
  return {
      {"analysis_type", std::string(1, run.analysis_type)},
      {"base_name", run.base_name},
      {"data_name", run.data_name},
      {"membership_name", run.membership_name},
      {"rotate", std::to_string(run.rotate)},
      {"compute_scores", std::to_string(run.compute_scores)},
      {"max_factors", std::to_string(run.max_factors)},
      {"min_eigenvalue", text_of(run.min_eigenvalue)},
      {"continuous_report", std::to_string(run.continuous_report)},
      {"max_iterations", std::to_string(run.max_iterations)},
      {"prior_estimate", std::string(1, run.prior_estimate)},
      {"q_type", std::to_string(run.q_type)},
      {"auto_classify", std::to_string(run.auto_classify)},
      {"min_loading", text_of(run.min_loading)},
      {"secondary_loading", text_of(run.secondary_loading)},
      {"allow_heywood", std::to_string(run.allow_heywood)},
      {"print_raw_data", std::to_string(run.print_raw_data)},
      {"print_means", std::to_string(run.print_means)},
      {"print_correlations", std::to_string(run.print_correlations)},
      {"print_unrotated", std::to_string(run.print_unrotated)},
      {"print_rotated", std::to_string(run.print_rotated)},
      {"print_weights", std::to_string(run.print_weights)},
      {"print_scores", std::to_string(run.print_scores)},
      {"print_sorted", std::to_string(run.print_sorted)},
      {"print_scree", std::to_string(run.print_scree)},
      {"print_classification", std::to_string(run.print_classification)},
      {"group_breaks", std::to_string(run.group_breaks)},
      {"echo_command_line", std::to_string(run.echo_command_line)},
  };
}

// settings() is shared, so each parse starts from a fresh default record. "tarvona" is put in
// front as argv[0]. The returned reference is to the shared record and changes at the next reset.
const run_settings& parse(std::vector<std::string> args) {
  settings() = run_settings{};
  args.insert(args.begin(), "tarvona");
  parse_command_line(args);
  return settings();
}

struct option_case {
  std::vector<std::string> args;
  /// "field=value" pairs separated by blanks; every other field keeps its start value.
  std::string changed;
};

class CommandLineTest : public ::testing::TestWithParam<option_case> {};

// Expected values are the defaults, overwritten by the case's field=value pairs. Any field the
// options change that the case does not list makes the maps differ.
TEST_P(CommandLineTest, SetsExactlyTheseFields) {
  const option_case& test = GetParam();
  std::map<std::string, std::string> expected = fields_of(run_settings{});
  std::istringstream pairs(test.changed);
  for (std::string pair; pairs >> pair;) {
    std::size_t equals = pair.find('=');
    // A pair without '=' or with an unknown field name is an error in the case itself, so it stops
    // the test.
    ASSERT_NE(equals, std::string::npos) << pair;
    ASSERT_EQ(expected.count(pair.substr(0, equals)), 1u) << pair;
    expected[pair.substr(0, equals)] = pair.substr(equals + 1);
  }
  EXPECT_EQ(fields_of(parse(test.args)), expected);
}

// Worked values: in both -A cases with a value, secondary_loading comes out 0.2 below min_loading
// (0.65 gives 0.45, 5 gives 4.8). "-M0.7 -N3" ends with min_eigenvalue 0 while "-N3 -M0.7" keeps
// 0.7. "-N-4" gives 4.
INSTANTIATE_TEST_SUITE_P(
    Options, CommandLineTest,
    ::testing::Values(
        // Data set names: upper-cased, cut at the first '.', the last one wins.
        option_case{{"survey", "-r", "-pd"}, "base_name=SURVEY data_name=SURVEY rotate=1 print_rotated=1 print_raw_data=1"},
        option_case{{"first", "survey.txt.old"}, "base_name=SURVEY data_name=SURVEY"},
        option_case{{"data.old/survey"}, "base_name=DATA data_name=DATA"},
        option_case{{"survey", "./survey"}, ""},
        // Unknown letters and a lone '-' are ignored.
        option_case{{"-X", "-", "-Zfoo", "-9"}, ""},
        option_case{{"-TI", "-TP"}, ""},
        option_case{{"-tfx"}, "analysis_type=F"},
        option_case{{"-TI"}, "analysis_type=I"},
        option_case{{"-C", "-D", "-H"}, "continuous_report=1 echo_command_line=0 allow_heywood=1"},
        option_case{{"-S"}, "compute_scores=1 print_weights=1 rotate=1 print_rotated=1"},
        // -A: classification implies Q-type and rotation; a value counts only
        // when it begins with a digit; the secondary loading follows every -A.
        option_case{{"-A"},
                    "auto_classify=1 q_type=1 rotate=1 print_rotated=1 print_classification=1 print_means=0 "
                    "print_correlations=0"},
        option_case{{"-A0.65"},
                    "auto_classify=1 q_type=1 rotate=1 print_rotated=1 print_classification=1 print_means=0 "
                    "print_correlations=0 min_loading=0.65 secondary_loading=0.45"},
        option_case{{"-A.65"},
                    "auto_classify=1 q_type=1 rotate=1 print_rotated=1 print_classification=1 print_means=0 "
                    "print_correlations=0"},
        option_case{{"-A0.65", "-A5x"},
                    "auto_classify=1 q_type=1 rotate=1 print_rotated=1 print_classification=1 print_means=0 "
                    "print_correlations=0 min_loading=5 secondary_loading=4.8"},
        option_case{{"-Q"}, "q_type=1 print_means=0 print_correlations=0"},
        // -Q and -A clear the two flags after -PMC; -PMC after them sets them again.
        option_case{{"-PMC", "-Q"}, "q_type=1 print_means=0 print_correlations=0"},
        option_case{{"-Q", "-PMC"}, "q_type=1"},
        option_case{{"-PMC", "-A"},
                    "auto_classify=1 q_type=1 rotate=1 print_rotated=1 print_classification=1 print_means=0 "
                    "print_correlations=0"},
        // -N and -M: the order decides.
        option_case{{"-N3", "-M0.7"}, "max_factors=3 min_eigenvalue=0.7"},
        option_case{{"-M0.7", "-N3"}, "max_factors=3 min_eigenvalue=0"},
        option_case{{"-N0", "-N", "-Nx"}, ""},
        option_case{{"-N-4"}, "max_factors=4 min_eigenvalue=0"},
        // Integers beyond 32 bits saturate, so their absolute value is defined.
        option_case{{"-N-2147483648"}, "max_factors=2147483647 min_eigenvalue=0"},
        option_case{{"-N99999999999999999999"}, "max_factors=2147483647 min_eigenvalue=0"},
        option_case{{"-I-50"}, "max_iterations=50"},
        option_case{{"-I"}, "max_iterations=0"},
        option_case{{"-I+7x"}, "max_iterations=7"},
        option_case{{"-I 5"}, "max_iterations=0"},
        option_case{{"-I-2147483648"}, "max_iterations=2147483647"},
        // Numbers: the decimal number at the front, as strtod reads decimals,
        // without hexadecimal, infinity or leading blanks.
        option_case{{"-M.5"}, "min_eigenvalue=0.5"},
        option_case{{"-M5."}, "min_eigenvalue=5"},
        option_case{{"-M+2"}, "min_eigenvalue=2"},
        option_case{{"-M-0.25"}, "min_eigenvalue=0.25"},
        option_case{{"-M1e-1x"}, "min_eigenvalue=0.1"},
        option_case{{"-M1e"}, "min_eigenvalue=1"},
        option_case{{"-M2E+1"}, "min_eigenvalue=20"},
        option_case{{"-Minf"}, "min_eigenvalue=0"},
        option_case{{"-Mnan"}, "min_eigenvalue=0"},
        option_case{{"-M0x10"}, "min_eigenvalue=0"},
        option_case{{"-M 5"}, "min_eigenvalue=0"},
        option_case{{"-M"}, "min_eigenvalue=0"},
        // -E looks at the first character only.
        option_case{{"-E2", "-E"}, ""},
        option_case{{"-E1C"}, "prior_estimate=1"},
        option_case{{"-ec"}, "prior_estimate=C"},
        option_case{{"-E1", "-ES"}, ""},
        option_case{{"-Ogroups.txt"}, "membership_name=GROUPS"},
        option_case{{"-O"}, "membership_name="},
        option_case{{"-O.txt"}, "membership_name="}));

TEST(CommandLineArgumentsTest, AreUpperCasedInPlace) {
  settings() = run_settings{};
  std::vector<std::string> args = {"tarvona", "survey", "-pd-", "-oa.b"};
  parse_command_line(args);
  // Every argument after argv[0] is upper-cased, letters inside values included, while "tarvona"
  // at index 0 is left as it was.
  EXPECT_EQ(args, (std::vector<std::string>{"tarvona", "SURVEY", "-PD-", "-OA.B"}));
}

/// The ten report flags in letter order B C D M O P R S U W, upper case when on.
std::string report_flags(const run_settings& run) {
  // The flags are listed in the same order as the letters of "bcdmoprsuw", so flags[i] belongs to
  // text[i].
  const bool flags[] = {run.group_breaks, run.print_correlations, run.print_raw_data, run.print_means,
                        run.print_sorted, run.print_scree, run.print_rotated, run.print_scores,
                        run.print_unrotated, run.print_weights};
  std::string text = "bcdmoprsuw";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Lower to upper case by ASCII offset; for example, print_raw_data on turns 'd' into 'D'.
    if (flags[i]) text[i] = static_cast<char>(text[i] - 'a' + 'A');
  }
  return text;
}

struct letters_case {
  const char* letters;
  const char* flags;
};

class PrintLettersTest : public ::testing::TestWithParam<letters_case> {};

TEST_P(PrintLettersTest, TurnsFlagsOnAndOff) {
  settings() = run_settings{};
  // Applies letters to the default flags, which the empty case shows are BCdMOPrsUw.
  parse_print_letters(GetParam().letters);
  EXPECT_EQ(report_flags(settings()), GetParam().flags) << GetParam().letters;
}

// As the cases show, a letter turns its flag on and a letter followed by '-' turns it off. The
// later letter wins ("DD-" leaves d off, "R-R" leaves R on). Extra or leading '-' and unknown
// letters are ignored.
INSTANTIATE_TEST_SUITE_P(Letters, PrintLettersTest,
                         ::testing::Values(letters_case{"", "BCdMOPrsUw"},
                                           letters_case{"DR", "BCDMOPRsUw"},
                                           letters_case{"M-C-", "BcdmOPrsUw"},
                                           letters_case{"DD-", "BCdMOPrsUw"},
                                           letters_case{"D--", "BCdMOPrsUw"},
                                           letters_case{"R-R", "BCdMOPRsUw"},
                                           letters_case{"X-Q?", "BCdMOPrsUw"},
                                           letters_case{"-W", "BCdMOPrsUW"},
                                           letters_case{"BCDMOPRSUW", "BCDMOPRSUW"},
                                           letters_case{"B-C-D-M-O-P-R-S-U-W-", "bcdmoprsuw"},
                                           letters_case{"m", "BCdMOPrsUw"}));

// Later -P options apply after earlier ones, through the command line.
TEST(PrintOptionsTest, EachPOptionAppliesInTurn) {
  // From the defaults BCdMOPrsUw: -pd turns d on, -pb-u- turns b and u off, and -PD-S turns d off
  // again and S on, giving bCdMOPrSuw. Lower-case options count the same.
  EXPECT_EQ(report_flags(parse({"-pd", "-pb-u-", "-PD-S"})), "bCdMOPrSuw");
}

// run_tarvona can be called again and again in one process: every run starts
// from fresh settings and the start format, and a captured console stays
// captured.
TEST(RunInProcessTest, EveryRunStartsFresh) {
  std::string transcript;
  // Output from both runs goes into transcript until reset at the end.
  con().capture(&transcript);
  std::vector<std::string> first = {"tarvona", "-N3", "-S"};
  std::vector<char*> first_argv;
  for (std::string& arg : first) first_argv.push_back(arg.data());
  // With no data file, the run ends with exit code 1, yet the settings it parsed (-N3) stay
  // readable afterwards.
  EXPECT_EQ(run_tarvona(static_cast<int>(first_argv.size()), first_argv.data()), 1);
  EXPECT_EQ(settings().max_factors, 3);
  // Changes the console format so that the next run can be seen restoring precision 6 and
  // non-fixed output.
  con().set_precision(2);
  con().set_fixed();

  std::vector<std::string> second = {"tarvona", "-TX"};
  std::vector<char*> second_argv;
  for (std::string& arg : second) second_argv.push_back(arg.data());
  EXPECT_EQ(run_tarvona(static_cast<int>(second_argv.size()), second_argv.data()), 1);
  // -N and -S from the first run are gone: max_factors is back to its default of -1, and
  // compute_scores is off.
  EXPECT_EQ(settings().max_factors, -1);
  EXPECT_FALSE(settings().compute_scores);
  EXPECT_EQ(con().precision(), 6);
  EXPECT_FALSE(con().fixed());
  // Releases the capture before comparing; both fatal messages, in run order, show that the
  // capture held across runs.
  con().reset();
  EXPECT_EQ(transcript,
            "\n<<**** FATAL ERROR ****>>\nINITIALIZATION: NO DATA FILE SPECIFIED \n"
            "\n<<**** FATAL ERROR ****>>\nINITIALIZATION: UNKNOWN ANALYSIS TYPE \n");
}

}  // namespace
}  // namespace tarvona
