// The opening of a run's transcript: banner, "Analysis Parameters" block and
// the start of the analysis log, for each analysis type and option family.
// Only the part up to the start time is compared, so that the stages can
// change what they print without touching these tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/driver_transcript.h"

namespace tarvona::testing {
namespace {

/// The expected transcript head around the lines of the parameters block.
std::string head_with(const std::string& parameter_lines) {
  // The parameter lines already end in a line feed, so the extra "\n" leaves one blank line before
  // "Analysis Log". The two header lines keep their two trailing blanks. The head stops right
  // after the masked start line, which is where transcript_head cuts the real output.
  return banner + "\nAnalysis Parameters  \n-------------------  \n" + parameter_lines +
         "\nAnalysis Log\n------------\nAnalysis began <time>\n";
}

// 10 observations of 30 variables, for the Q-type minimum eigenvalue.
std::string wide_data() {
  // The header gives the observation count, then the variable count, and is closed by a blank and
  // CR LF like the files the run writes. Under -Q the 10 observations become the variables, so the
  // expected minimum eigenvalue is 10/30, shown as 0.333.
  std::string text = "10 30 \r\n";
  // One label per variable, V1 to V30, each followed by a blank.
  for (int j = 1; j <= 30; ++j) text += "V" + std::to_string(j) + " ";
  text += "\r\n";
  // Each row opens with its label, S1 to S10, and then holds its 30 values.
  for (int i = 1; i <= 10; ++i) {
    text += "S" + std::to_string(i) + " ";
    // A fixed formula gives integers from 0 to 22, the same on every run; for i = 1 and j = 1 it
    // is 148 % 19 + 1 = 15 + 1 = 16.
    for (int j = 1; j <= 30; ++j) text += std::to_string((i * (j + 3) * 37) % 19 + j % 5) + " ";
    // Every row, the last included, ends in CR LF, because the matrix reader refuses a file whose
    // last value runs into the end of the file.
    text += "\r\n";
  }
  return text;
}

// One run of the binary. name becomes the gtest case name, args are passed as typed, and
// parameter_lines is the block expected between the block's underline and the blank line before
// the log.
struct parameters_case {
  const char* name;
  std::vector<std::string> args;
  std::string parameter_lines;
};

// Built once on the first call and kept for the life of the process, so the reference handed to
// ValuesIn stays valid.
const std::vector<parameters_case>& parameters_cases() {
  // The echoed command line is upper-cased, with each argument followed by a blank, and the Data
  // File line drops the extension: small.dat -ti shows as SMALL.DAT -TI but Data File SMALL. When
  // two type switches meet, as -TI then -TFX, the block shows the later one, and -I-50 shows 50
  // iterations. The order of -M and -N matters: -M0.7 then -N3 shows a minimum eigenvalue of 0,
  // -N3 then -M0.7 keeps 0.7, and -N5 on SMALL shows 4 factors with a minimum of 0.
  static const std::vector<parameters_case> cases = {
      {"PrincipalComponentsDefaults", {"small"},
       "Command Line           SMALL \n"
       "Data File              SMALL\n"
       "Analysis Type          Principal Components\n"
       "Max # Factors          # of variables\n"
       "Min Eigenvalue         1\n"
       "Rotate                 No\n"
       "Score                  No\n"},
      {"ImageWithRotation", {"small.dat", "-ti", "-R"},
       "Command Line           SMALL.DAT -TI -R \n"
       "Data File              SMALL\n"
       "Analysis Type          Image Covariance\n"
       "Max # Factors          # of variables\n"
       "Min Eigenvalue         1\n"
       "Rotate                 Varimax\n"
       "Score                  No\n"},
      {"PrincipalFactorsDefaults", {"small", "-TF"},
       "Command Line           SMALL -TF \n"
       "Data File              SMALL\n"
       "Analysis Type          Iterated Principal Factors\n"
       "Prior Communality Ests Squared Multiple Correlation\n"
       "Allow Heywood          No\n"
       "Max # Factors          # of variables\n"
       "Min Eigenvalue         1\n"
       "Max Iterations         100\n"
       "Rotate                 No\n"
       "Score                  No\n"},
      {"PrincipalFactorsOptions", {"small", "-TI", "-TFX", "-E1C", "-H", "-I-50", "-M0.75", "-S"},
       "Command Line           SMALL -TI -TFX -E1C -H -I-50 -M0.75 -S \n"
       "Data File              SMALL\n"
       "Analysis Type          Iterated Principal Factors\n"
       "Prior Communality Ests One\n"
       "Allow Heywood          Yes\n"
       "Max # Factors          # of variables\n"
       "Min Eigenvalue         0.75\n"
       "Max Iterations         50\n"
       "Rotate                 Varimax\n"
       "Score                  Yes\n"},
      {"MaxCorrelationPriorAndIgnoredEstimate", {"small", "-tf", "-ec", "-E2"},
       "Command Line           SMALL -TF -EC -E2 \n"
       "Data File              SMALL\n"
       "Analysis Type          Iterated Principal Factors\n"
       "Prior Communality Ests Max Correlation\n"
       "Allow Heywood          No\n"
       "Max # Factors          # of variables\n"
       "Min Eigenvalue         1\n"
       "Max Iterations         100\n"
       "Rotate                 No\n"
       "Score                  No\n"},
      {"LowerCaseArguments", {"small", "-r", "-pd"},
       "Command Line           SMALL -R -PD \n"
       "Data File              SMALL\n"
       "Analysis Type          Principal Components\n"
       "Max # Factors          # of variables\n"
       "Min Eigenvalue         1\n"
       "Rotate                 Varimax\n"
       "Score                  No\n"},
      {"FactorsThenEigenvalue", {"small", "-N3", "-M0.7"},
       "Command Line           SMALL -N3 -M0.7 \n"
       "Data File              SMALL\n"
       "Analysis Type          Principal Components\n"
       "Max # Factors          3\n"
       "Min Eigenvalue         0.7\n"
       "Rotate                 No\n"
       "Score                  No\n"},
      {"EigenvalueThenFactors", {"small", "-M0.7", "-N3"},
       "Command Line           SMALL -M0.7 -N3 \n"
       "Data File              SMALL\n"
       "Analysis Type          Principal Components\n"
       "Max # Factors          3\n"
       "Min Eigenvalue         0\n"
       "Rotate                 No\n"
       "Score                  No\n"},
      {"FactorsClampedToVariables", {"small", "-N5"},
       "Command Line           SMALL -N5 \n"
       "Data File              SMALL\n"
       "Analysis Type          Principal Components\n"
       "Max # Factors          4\n"
       "Min Eigenvalue         0\n"
       "Rotate                 No\n"
       "Score                  No\n"},
      {"NoCommandLineEcho", {"small", "-D"},
       "Data File              SMALL\n"
       "Analysis Type          Principal Components\n"
       "Max # Factors          # of variables\n"
       "Min Eigenvalue         1\n"
       "Rotate                 No\n"
       "Score                  No\n"},
      // PEOPLE has 4 observations of 6 variables: the Q-type minimum
      // eigenvalue becomes 4/6.
      {"QTypeWithoutClassification", {"people", "-Q"},
       "Command Line           PEOPLE -Q \n"
       "Q-type factoring       \n"
       "Data File              PEOPLE\n"
       "Auto Classification    No\n"
       "Analysis Type          Principal Components\n"
       "Max # Factors          # of variables\n"
       "Min Eigenvalue         0.667\n"
       "Rotate                 No\n"
       "Score                  No\n"},
      {"QTypeWithClassification", {"people", "-A0.65", "-Ogroups.txt"},
       "Command Line           PEOPLE -A0.65 -OGROUPS.TXT \n"
       "Q-type factoring       \n"
       "Data File              PEOPLE\n"
       "Auto Classification    Yes, min loading 0.65\n"
       "Membership output to   GROUPS\n"
       "Analysis Type          Principal Components\n"
       "Max # Factors          # of variables\n"
       "Min Eigenvalue         0.667\n"
       "Rotate                 Varimax\n"
       "Score                  No\n"},
      {"ClassificationDefaultsAndNoEcho", {"people", "-D", "-A.65"},
       "Q-type factoring       \n"
       "Data File              PEOPLE\n"
       "Auto Classification    Yes, min loading 0.5\n"
       "Membership output to   membership.dat\n"
       "Analysis Type          Principal Components\n"
       "Max # Factors          # of variables\n"
       "Min Eigenvalue         0.667\n"
       "Rotate                 Varimax\n"
       "Score                  No\n"},
      // The loading shows in the start format, 6 digits; the eigenvalue after
      // the switch to 3.
      {"LoadingAndEigenvaluePrecision", {"people", "-A0.123456789", "-M0.123456789"},
       "Command Line           PEOPLE -A0.123456789 -M0.123456789 \n"
       "Q-type factoring       \n"
       "Data File              PEOPLE\n"
       "Auto Classification    Yes, min loading 0.123457\n"
       "Membership output to   membership.dat\n"
       "Analysis Type          Principal Components\n"
       "Max # Factors          # of variables\n"
       "Min Eigenvalue         0.123\n"
       "Rotate                 Varimax\n"
       "Score                  No\n"},
      // The clamp uses the user's observations, which become the variables.
      {"QTypeFactorsClampedToObservations", {"people", "-Q", "-N5"},
       "Command Line           PEOPLE -Q -N5 \n"
       "Q-type factoring       \n"
       "Data File              PEOPLE\n"
       "Auto Classification    No\n"
       "Analysis Type          Principal Components\n"
       "Max # Factors          4\n"
       "Min Eigenvalue         0\n"
       "Rotate                 No\n"
       "Score                  No\n"},
      {"QTypeEigenvalueReplaced", {"wide", "-Q"},
       "Command Line           WIDE -Q \n"
       "Q-type factoring       \n"
       "Data File              WIDE\n"
       "Auto Classification    No\n"
       "Analysis Type          Principal Components\n"
       "Max # Factors          # of variables\n"
       "Min Eigenvalue         0.333\n"
       "Rotate                 No\n"
       "Score                  No\n"},
      {"QTypeExplicitOneAlsoReplaced", {"wide", "-M1", "-Q"},
       "Command Line           WIDE -M1 -Q \n"
       "Q-type factoring       \n"
       "Data File              WIDE\n"
       "Auto Classification    No\n"
       "Analysis Type          Principal Components\n"
       "Max # Factors          # of variables\n"
       "Min Eigenvalue         0.333\n"
       "Rotate                 No\n"
       "Score                  No\n"},
      {"QTypeOtherEigenvalueKept", {"wide", "-M1.5", "-Q"},
       "Command Line           WIDE -M1.5 -Q \n"
       "Q-type factoring       \n"
       "Data File              WIDE\n"
       "Auto Classification    No\n"
       "Analysis Type          Principal Components\n"
       "Max # Factors          # of variables\n"
       "Min Eigenvalue         1.5\n"
       "Rotate                 No\n"
       "Score                  No\n"},
  };
  // In the Q-type cases the default minimum eigenvalue of 1, whether typed or not, is replaced by
  // observations over variables, 10/30 = 0.333 for WIDE, while another value such as 1.5 is kept.
  // -A alone turns on both Q-type factoring and Varimax rotation, and -D drops the Command Line
  // row.
  return cases;
}

// A value-parameterized suite: every entry of parameters_cases runs the same body below.
class DriverParametersTest : public ::testing::TestWithParam<parameters_case> {};

// Each case runs the real binary with all three data sets present, so the arguments alone choose
// the data.
TEST_P(DriverParametersTest, TranscriptOpensWithTheBlock) {
  const parameters_case& test = GetParam();
  // A new directory per case keeps the result files of one run out of the next.
  temp_dir dir;
  // The stems are stored in upper case, the form the run shows, while the arguments are typed in
  // lower case, as in small.
  dir.copy_fixture("driver_small.dat", "SMALL.dat");
  dir.copy_fixture("driver_people.dat", "PEOPLE.dat");
  // Written from wide_data for the Q-type eigenvalue cases.
  dir.write("WIDE.dat", wide_data());
  run_result result = run_tarvona_binary(dir, test.args);
  // transcript_head masks the clock and cuts after the start line, so only the banner, the block
  // and the log opening are compared.
  EXPECT_EQ(transcript_head(result.output), head_with(test.parameter_lines));
  EXPECT_EQ(result.errors, "");
}

// gtest uses each case's name as its test name. The name must be unique and made only of letters,
// digits and underscores, as every name in the table is.
INSTANTIATE_TEST_SUITE_P(Cases, DriverParametersTest, ::testing::ValuesIn(parameters_cases()),
                         [](const ::testing::TestParamInfo<parameters_case>& info) { return info.param.name; });

// The bundled example runs through every stage: the log closes with the end
// time and the elapsed seconds in the fixed notation the run leaves behind.
TEST(DriverExampleRunTest, SurveyRunsToTheEnd) {
  // The example is copied into a temporary directory, so the result files the run writes, such as
  // SURVEY.cor, do not land in the source tree.
  temp_dir dir;
  // TARVONA_SOURCE_DIR is fixed when the test is compiled. The file is read from its examples
  // folder and written under the upper-case stem.
  dir.write("SURVEY.dat", read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat"));
  run_result result = run_tarvona_binary(dir, {"survey", "-S"});
  // Unlike the parameter cases, this run must finish with exit code 0.
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(transcript_head(result.output), head_with("Command Line           SURVEY -S \n"
                                                      "Data File              SURVEY\n"
                                                      "Analysis Type          Principal Components\n"
                                                      "Max # Factors          # of variables\n"
                                                      "Min Eigenvalue         1\n"
                                                      "Rotate                 Varimax\n"
                                                      "Score                  Yes\n"));
  // mask_times replaces the whole seconds with N but keeps the fraction, so this check also
  // requires exactly two decimals, as in 3.00.
  EXPECT_NE(mask_times(result.output).find("\nAnalysis ended <time>\nElapsed time N.00 seconds\n"),
            std::string::npos);
  // The run leaves a .cor file named after the data set beside the data.
  EXPECT_TRUE(dir.exists("SURVEY.cor"));
}

// -Q and -A turn the means and correlations off again after -PMC; -PMC after
// them turns them back on. The report shows which.
TEST(DriverReportFlagsTest, QTypeOptionsAndPrintLettersApplyInOrder) {
  // Each case pairs an argument order with a report section heading and with whether that heading
  // must appear.
  const struct {
    std::vector<std::string> args;
    const char* section;
    bool printed;
  } cases[] = {
      {{"people", "-PMC", "-Q"}, "Variable Means", false},
      {{"people", "-Q", "-PMC"}, "Variable Means", true},
      {{"people", "-PMC", "-A"}, "Correlation Matrix", false},
      {{"people", "-A", "-PMC"}, "Correlation Matrix", true},
  };
  // Every case gets its own directory and its own copy of PEOPLE.
  for (const auto& test : cases) {
    temp_dir dir;
    dir.copy_fixture("driver_people.dat", "PEOPLE.dat");
    run_result result = run_tarvona_binary(dir, test.args);
    // Every case has exactly three arguments, so args[1] and args[2] name the order that failed.
    EXPECT_EQ(result.exit_code, 0) << test.args[1] << " " << test.args[2];
    // Presence is judged by the heading text appearing anywhere in the console output.
    EXPECT_EQ(result.output.find(test.section) != std::string::npos, test.printed)
        << test.args[1] << " " << test.args[2];
  }
}

}  // namespace
}  // namespace tarvona::testing
