// Whole runs of the tarvona binary on small data sets, checking the analysis
// log and the extraction's result files. The data sets are built so that
// their correlations are round numbers to about 6 digits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/e2e.h"

namespace tarvona::testing {
namespace {

// Correlations 0.6 / 0.3 / 0.2 / 0.25 / 0.1 / 0.5: two factors reach 1.0.
const char* const two_pairs_data =
    "10 4 \n"
    "P Q R S \n"
    "o1 43.8238 49.1693 49.7694 58.6051 \n"
    "o2 44.0733 43.1795 41.3525 43.1355 \n"
    "o3 58.8571 48.7219 51.4020 49.1447 \n"
    "o4 34.7542 40.9989 45.7847 56.6973 \n"
    "o5 52.2457 39.7572 48.8841 41.0144 \n"
    "o6 35.0620 36.7024 54.1606 42.6308 \n"
    "o7 62.3668 63.9083 77.6589 65.7628 \n"
    "o8 55.0622 53.4121 43.6876 62.5320 \n"
    "o9 64.4437 55.3040 44.4790 47.3844 \n"
    "o10 49.3111 68.8463 42.8213 33.0931 \n";

// All three correlations 0.6: one factor (2.2) reaches 1.0.
const char* const one_factor_data =
    "10 3 \n"
    "X Y Z \n"
    "o1 46.6504 62.9916 54.9994 \n"
    "o2 61.0803 64.3761 60.7515 \n"
    "o3 33.8346 46.1725 45.8942 \n"
    "o4 57.8623 52.1188 45.3155 \n"
    "o5 42.2307 44.1808 47.7183 \n"
    "o6 42.2012 43.4448 50.5742 \n"
    "o7 69.1951 58.6842 73.1843 \n"
    "o8 47.4351 37.4758 40.4625 \n"
    "o9 44.9314 34.0594 42.5494 \n"
    "o10 54.5789 56.4959 38.5507 \n";

// Correlations 0.8, 0.8 and 0.5: one factor would need a squared loading of
// 1.28 for A, so the iterated communality of A passes 1.
const char* const heywood_data =
    "12 3 \n"
    "A B C \n"
    "o1 42.5380 36.7236 46.1588 \n"
    "o2 56.1609 62.0940 54.8815 \n"
    "o3 43.0668 52.5526 29.9660 \n"
    "o4 41.4871 51.6486 49.3740 \n"
    "o5 30.5692 30.1030 33.1916 \n"
    "o6 43.2939 36.5735 55.4073 \n"
    "o7 66.8221 55.3450 65.9180 \n"
    "o8 54.6113 51.7906 47.6646 \n"
    "o9 65.4898 63.1792 62.2212 \n"
    "o10 51.5000 53.1381 47.8015 \n"
    "o11 54.0897 58.5877 55.6286 \n"
    "o12 50.3712 48.2640 51.7869 \n";

// Report sections off, to keep the transcripts short.
const char* const quiet_report = "-PM-C-U-P-";

// Pairs the raw result of a run with the part of its output that the tests compare.
struct log_run {
  run_result result;
  std::string log;  ///< from "Analysis Log" to the elapsed time (or the end), times masked
};

// Writes data to <name>.dat in dir, puts name before the other arguments and runs the binary
// there; args is a copy, so the caller's vector is left as it was.
log_run run_in(const temp_dir& dir, const std::string& name, const char* data,
               std::vector<std::string> args) {
  dir.write(name + ".dat", data);
  args.insert(args.begin(), name);
  log_run run{run_tarvona_binary(dir, args), ""};
  std::string masked = mask_times(run.result.output);
  std::size_t start = masked.find("Analysis Log");
  std::size_t elapsed = masked.find("Elapsed time ");
  // With no elapsed-time line, as when a fatal error ends the run, end stays npos and the log runs
  // to the end of the output.
  std::size_t end = elapsed == std::string::npos ? std::string::npos : masked.find('\n', elapsed) + 1;
  // Without an "Analysis Log" heading the whole masked output is kept, so a failing comparison
  // shows everything.
  run.log = start == std::string::npos ? masked : masked.substr(start, end - start);
  return run;
}

// Every log starts with these three lines, the start time masked.
const char* const log_head =
    "Analysis Log\n"
    "------------\n"
    "Analysis began <time>\n";

// Default run: trace 4 is the four unit diagonal entries, and the two kept eigenvalues 1.98529 +
// 1.13758 = 3.12287 are 78% of 4.
TEST(ExtractionEndToEndTest, PrincipalComponents) {
  temp_dir dir;
  log_run run = run_in(dir, "TWO", two_pairs_data, {quiet_report});
  EXPECT_EQ(run.result.exit_code, 0);
  EXPECT_EQ(run.log, std::string(log_head) +
                         "Note: The raw data file has 10 subjects and 4 variables.\n"
                         "Correlation matrix created.\n"
                         "Factor extraction complete.\n"
                         "Note: Trace = 4 with 78% of the total trace extracted by 2 factors.\n"
                         "Analysis ended <time>\n"
                         "Elapsed time N.00 seconds\n");
  EXPECT_EQ(dir.read("TWO.uev"),
            "4 2 \r\n"
            "Factor1 Factor2 \r\n"
            "P 0.775524 0.429277 \r\n"
            "Q 0.715278 0.550199 \r\n"
            "R 0.719677 -0.463407 \r\n"
            "S 0.595226 -0.660179 \r\n");
  // The sorted copy lists P, R, Q, S: the three whose larger absolute loading is on Factor1, in
  // falling Factor1 order, then S, whose larger one is on Factor2; the first row of each of these
  // groups has a changed first byte.
  EXPECT_EQ(dir.read("TWO.uvs"),
            "4 2 \r\n"
            "Factor1 Factor2 \r\n"
            "\xD0 0.775524 0.429277 \r\n"
            "R 0.719677 -0.463407 \r\n"
            "Q 0.715278 0.550199 \r\n"
            "\xD3 0.595226 -0.660179 \r\n");
  EXPECT_EQ(dir.read("TWO.uel"), "1 2 \r\nFactor1 Factor2 \r\nr1 1.98529 1.13758 \r\n");
  // Each .uet value is the .uel eigenvalue as a percent of the trace: 1.98529 / 4 * 100 = 49.6322.
  EXPECT_EQ(dir.read("TWO.uet"), "1 2 \r\nFactor1 Factor2 \r\nr1 49.6322 28.4395 \r\n");
  // The table covers all four eigenvalues, not just the two kept; Cumulative after two, 78.0717,
  // is the 78% in the log.
  EXPECT_EQ(dir.read("TWO.cev"),
            "4 4 \r\n"
            "Factor1 Factor2 Factor3 Factor4 \r\n"
            "Eigenvalue 1.98529 1.13758 0.487841 0.389291 \r\n"
            "Difference 0.84771 0.649739 0.0985497 0 \r\n"
            "%Trace 49.6322 28.4395 12.196 9.73227 \r\n"
            "Cumulative 49.6322 78.0717 90.2677 100 \r\n");
  // Only the size of the scree plot is checked, not its characters.
  EXPECT_EQ(dir.read("TWO.plt").size(), 1794u);
}

TEST(ExtractionEndToEndTest, ImageFactoring) {
  temp_dir dir;
  log_run run = run_in(dir, "TWO", two_pairs_data, {"-TI", "-N2", quiet_report});
  EXPECT_EQ(run.result.exit_code, 0);
  EXPECT_EQ(run.log, std::string(log_head) +
                         "Note: The raw data file has 10 subjects and 4 variables.\n"
                         "Correlation matrix created.\n"
                         "Image covariance matrix created.\n"
                         "Factor extraction complete.\n"
                         "Note: Trace = 1.32 with 81% of the total trace extracted by 2 factors.\n"
                         "Analysis ended <time>\n"
                         "Elapsed time N.00 seconds\n");
  EXPECT_EQ(dir.read("TWO.uel"), "1 2 \r\nFactor1 Factor2 \r\nr1 0.888027 0.180583 \r\n");
}

// A single factor with eigenvalue 1 + 2 * 0.6 = 2.2, and 2.2 / 3 = 73% of the trace; the run still
// exits 0 after the rotation warning.
TEST(ExtractionEndToEndTest, OneFactorSwitchesRotationOff) {
  temp_dir dir;
  log_run run = run_in(dir, "ONE", one_factor_data, {"-R", quiet_report});
  EXPECT_EQ(run.result.exit_code, 0);
  EXPECT_EQ(run.log, std::string(log_head) +
                         "Note: The raw data file has 10 subjects and 3 variables.\n"
                         "Correlation matrix created.\n"
                         "Factor extraction complete.\n"
                         "Note: Trace = 3 with 73% of the total trace extracted by 1 factor.\n"
                         "Warning: cannot rotate one factor --  rotation disabled.\n"
                         "Analysis ended <time>\n"
                         "Elapsed time N.00 seconds\n");
  // The first 20 bytes end in the first digit of the eigenvalue: 6 for the counts line, 10 for the
  // label line, 4 for r1 and the 2.
  EXPECT_EQ(dir.read("ONE.uel").substr(0, 20), "1 1 \r\nFactor1 \r\nr1 2");
  // With rotation disabled no rotated file is written.
  EXPECT_FALSE(dir.exists("ONE.rev"));
}

// The communality of A passes 1 and is reset rather than ending the run, and three iterations are
// not enough to converge.
TEST(ExtractionEndToEndTest, IteratedPrincipalFactorsWithHeywoodAllowed) {
  temp_dir dir;
  log_run run = run_in(dir, "HEYWOOD", heywood_data, {"-TF", "-H", "-EC", "-I3", quiet_report});
  EXPECT_EQ(run.result.exit_code, 0);
  // The warning's 4 digits carry over to the reference total.
  EXPECT_EQ(run.log, std::string(log_head) +
                         "Note: The raw data file has 12 subjects and 3 variables.\n"
                         "Correlation matrix created.\n"
                         "Warning, communality > 1.0, variable A, 1.044, reset to 1.0\n"
                         "Iterative communality estimation did not converge at 3 iterations\n"
                         "Factor extraction complete.\n"
                         "Note: Trace = 2.127 with 102% of the total trace extracted by 1 factor.\n"
                         "Analysis ended <time>\n"
                         "Elapsed time N.000 seconds\n");
  EXPECT_EQ(dir.read("HEYWOOD.ice"), "1 3 \r\nA B C \r\nr1 0.799999 0.799999 0.799999 \r\n");
  // A's final communality is the reset 1, and the trace 1 + 2 * 0.563357 = 2.127 is what the 102%
  // is taken of.
  EXPECT_EQ(dir.read("HEYWOOD.fce"), "1 3 \r\nA B C \r\nr1 1 0.563357 0.563357 \r\n");
}

// Without -H, -EC and -I3 the same data ends the run with exit code 1.
TEST(ExtractionEndToEndTest, IteratedPrincipalFactorsHeywoodIsFatal) {
  temp_dir dir;
  log_run run = run_in(dir, "HEYWOOD", heywood_data, {"-TF", quiet_report});
  EXPECT_EQ(run.result.exit_code, 1);
  // The log stops at the fatal error with no end or elapsed lines, so run_in keeps everything from
  // the heading on.
  EXPECT_EQ(run.log, std::string(log_head) +
                         "Note: The raw data file has 12 subjects and 3 variables.\n"
                         "Correlation matrix created.\n"
                         "\n"
                         "<<**** FATAL ERROR ****>>\n"
                         "EXTRACT: COMMUNALITY > 1.0, VARIABLE A\n");
  // The .ice and .iev files written before the failure stay; .fce and .uev are not created.
  EXPECT_TRUE(dir.exists("HEYWOOD.ice"));
  EXPECT_TRUE(dir.exists("HEYWOOD.iev"));
  EXPECT_FALSE(dir.exists("HEYWOOD.fce"));
  EXPECT_FALSE(dir.exists("HEYWOOD.uev"));
}

// With no iterations allowed the estimation reports non-convergence at 0, yet the run succeeds and
// no communality passes 1.
TEST(ExtractionEndToEndTest, IteratedPrincipalFactorsWithoutIterations) {
  temp_dir dir;
  log_run run = run_in(dir, "HEYWOOD", heywood_data, {"-TF", "-I0", quiet_report});
  EXPECT_EQ(run.result.exit_code, 0);
  EXPECT_EQ(run.log, std::string(log_head) +
                         "Note: The raw data file has 12 subjects and 3 variables.\n"
                         "Correlation matrix created.\n"
                         "Iterative communality estimation did not converge at 0 iterations\n"
                         "Factor extraction complete.\n"
                         "Note: Trace = 2.17 with 100% of the total trace extracted by 1 factor.\n"
                         "Analysis ended <time>\n"
                         "Elapsed time N.000 seconds\n");
  // Trace 2.17 is the sum of these communalities, 0.922428 + 2 * 0.622805 = 2.168.
  EXPECT_EQ(dir.read("HEYWOOD.fce"), "1 3 \r\nA B C \r\nr1 0.922428 0.622805 0.622805 \r\n");
}

}  // namespace
}  // namespace tarvona::testing
