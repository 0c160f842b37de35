// The streaming score pass: standardised raw data times the weights, the
// score file's layout and every message of the pass.
#include "scoring/factor_scores.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "run/run_settings.h"
#include "scoring/scoring_weights.h"
#include "support/stage_fixture.h"

namespace tarvona {
namespace {

using testing::stage_fixture;

std::string general(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

class factor_scores_test : public stage_fixture {
 protected:
  // Three variables, two factors; values chosen to survive the 6-digit files.
  void write_inputs() {
    write_result("mns", {{10.5, -2.25, 0.125}}, {}, {"A", "B", "C"});
    write_result("sig", {{2.5, 0.75, 1.5}}, {}, {"A", "B", "C"});
    write_result("uwt", {{0.4, -0.1}, {0.3, 0.6}, {-0.2, 0.35}}, {"A", "B", "C"}, {"Factor1", "Factor2"});
  }
};

// Scores of a generated data set against a plain computation from the
// values as the files hold them.
TEST_F(factor_scores_test, ScoresEqualStandardisedDataTimesWeights) {
  write_inputs();
  std::mt19937 generator(11);
  std::uniform_int_distribution<int> hundredths(-3000, 3000);
  const int observations = 25;
  std::string data = "25 3 \nA B C \n";
  for (int t = 0; t < observations; ++t) {
    data += testing::numbered_label("obs", static_cast<std::size_t>(t) + 1);
    for (int i = 0; i < 3; ++i) {
      data += ' ';
      data += general(hundredths(generator) / 100.0);
    }
    data += "\n";
  }
  dir.write("T.dat", data);
  ASSERT_EQ(run_stage([] { factor_scores('u'); }), 0);
  EXPECT_EQ(console_text, "");

  matrix raw = matrix::from_file("T.dat");
  matrix mean = read_result("mns");
  matrix deviation = read_result("sig");
  matrix weights = read_result("uwt");
  std::string expected = "25 2\r\nFactor1 Factor2 \r\n";
  for (int t = 0; t < observations; ++t) {
    expected += raw.getrowlab(t);
    expected += ' ';
    for (int j = 0; j < 2; ++j) {
      double score = 0.0;
      for (int i = 0; i < 3; ++i) {
        score += (raw.val(t, i) - mean.val(0, i)) / deviation.val(0, i) * weights.val(i, j);
      }
      expected += general(score);
      expected += ' ';
    }
    expected += "\r\n";
  }
  EXPECT_EQ(dir.read("T.usc"), expected);
}

TEST_F(factor_scores_test, AFirstTokenOfZeroGivesOnlyTheTwoHeaderLines) {
  write_inputs();
  dir.write("T.dat", "0 3\nA B C\n");
  ASSERT_EQ(run_stage([] { factor_scores('u'); }), 0);
  EXPECT_EQ(dir.read("T.usc"), "0 2\r\nFactor1 Factor2 \r\n");
}

// The weights decide how many values an observation has; the raw data
// file's own variable count is not checked. Labels are cut to 10 bytes.
TEST_F(factor_scores_test, TheWeightsDecideTheValuesPerObservation) {
  write_inputs();
  dir.write("T.dat", "2 7\r\nA B C\r\nAVeryLongLabel 10.5 -2.25 0.125\r\nshort 13 -1.5 1.625\r\n");
  ASSERT_EQ(run_stage([] { factor_scores('u'); }), 0);
  EXPECT_EQ(dir.read("T.usc"), "2 2\r\nFactor1 Factor2 \r\nAVeryLongL 0 0 \r\nshort 0.5 0.85 \r\n");
}

TEST_F(factor_scores_test, RotatedScoresUseTheRotatedWeightsFiles) {
  write_inputs();
  write_result("rwt", {{1.0}, {0.0}, {0.0}}, {"A", "B", "C"}, {"Rot"});
  dir.write("T.dat", "1 3\nA B C\nx 13 0 0\n");
  ASSERT_EQ(run_stage([] { factor_scores('r'); }), 0);
  EXPECT_EQ(dir.read("T.rsc"), "1 1\r\nRot \r\nx 1 \r\n");
  EXPECT_FALSE(dir.exists("T.usc"));
}

// Each case: the raw data, the message line, and the score file left behind
// (complete lines only).
TEST_F(factor_scores_test, BrokenRawDataEndsTheRunWithItsMessage) {
  struct broken_case {
    const char* name;
    const char* data;
    const char* message;
    const char* score_file;
  };
  const std::vector<broken_case> cases = {
      {"empty file", "", "SCORE: ERROR IN RAW DATA FILE \n", ""},
      {"no variable count", "3 ", "SCORE: ERROR IN RAW DATA FILE \n", ""},
      {"missing column label", "3 3 A B ", "SCORE: ERROR IN RAW DATA FILE \n", "3 2\r\n"},
      {"fewer observations than announced", "3 3 A B C a 11 -2.25 0.125 b 10.5 -2.25 0.125 ",
       "SCORE: ERROR IN RAW DATA FILE T.USC\n", "3 2\r\nFactor1 Factor2 \r\na 0.08 -0.02 \r\nb 0 0 \r\n"},
      {"an observation without its values", "3 3 A B C a 11 -2.25 0.125 b 10.5 ",
       "SCORE: ERROR IN RAW DATA FILE \n", "3 2\r\nFactor1 Factor2 \r\na 0.08 -0.02 \r\n"},
      {"no whitespace after the last value", "1 3 A B C a 11 -2.25 0.125", "SCORE: ERROR IN RAW DATA FILE \n",
       "1 2\r\nFactor1 Factor2 \r\n"},
  };
  write_inputs();
  for (const broken_case& test : cases) {
    SCOPED_TRACE(test.name);
    dir.write("T.dat", test.data);
    console_text.clear();
    EXPECT_EQ(run_stage([] { factor_scores('u'); }), 1);
    EXPECT_EQ(console_text, std::string("\n<<**** FATAL ERROR ****>>\n") + test.message);
    EXPECT_EQ(dir.read("T.usc"), test.score_file);
  }
}

// Long enough that lines have gone out in pieces before the failure: the
// score file still ends with the last complete line.
TEST_F(factor_scores_test, ALongFileThatEndsEarlyKeepsEveryCompleteLine) {
  write_inputs();
  const int rows = 9000;
  std::string data = std::to_string(rows + 1) + " 3\nA B C\n";
  std::string expected = std::to_string(rows + 1) + " 2\r\nFactor1 Factor2 \r\n";
  for (int i = 0; i < rows; ++i) {
    data += "r" + std::to_string(i) + " 10.5 -2.25 0.125\n";
    expected += "r" + std::to_string(i) + " 0 0 \r\n";
  }
  dir.write("T.dat", data);
  EXPECT_EQ(run_stage([] { factor_scores('u'); }), 1);
  EXPECT_EQ(console_text, "\n<<**** FATAL ERROR ****>>\nSCORE: ERROR IN RAW DATA FILE T.USC\n");
  EXPECT_GT(expected.size(), 64u * 1024u);
  EXPECT_EQ(dir.read("T.usc"), expected);
}

// Lines are made a batch at a time on the pass's threads: every thread
// count must give the bytes of one, for a file that crosses several batches
// and for one that ends early in the middle of one, labels of every length.
TEST_F(factor_scores_test, EveryThreadCountWritesTheSameBytes) {
  write_inputs();
  std::mt19937 generator(5);
  std::uniform_int_distribution<int> thousandths(-30000, 30000);
  const int rows = 9001;
  std::string body;
  for (int t = 0; t < rows; ++t) {
    body += std::string(static_cast<std::size_t>(t % 13) + 1, static_cast<char>('a' + t % 26));
    for (int i = 0; i < 3; ++i) body += ' ' + general(thousandths(generator) / 1000.0);
    body += '\n';
  }
  const struct {
    const char* name;
    std::string data;
    int status;
  } cases[] = {
      {"whole", std::to_string(rows) + " 3\nA B C\n" + body, 0},
      {"ends early", std::to_string(rows + 5) + " 3\nA B C\n" + body + "late 1 2", 1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    dir.write("T.dat", test.data);
    std::string one_thread;
    for (int threads : {1, 2, 3, 5}) {
      SCOPED_TRACE(threads);
      setenv("TARVONA_THREADS", std::to_string(threads).c_str(), 1);
      const int status = run_stage([] { factor_scores('u'); });
      unsetenv("TARVONA_THREADS");
      EXPECT_EQ(status, test.status);
      if (threads == 1) {
        one_thread = dir.read("T.usc");
        EXPECT_GT(one_thread.size(), 64u * 1024u);
      } else {
        EXPECT_EQ(dir.read("T.usc"), one_thread);
      }
    }
  }
}

TEST_F(factor_scores_test, MeansShorterThanTheWeightsFailAtTheFirstValueThatNeedsOne) {
  write_inputs();
  write_result("mns", {{10.5, -2.25}}, {}, {"A", "B"});
  dir.write("T.dat", "1 3\nA B C\nx 13 0 0\n");
  EXPECT_EQ(run_stage([] { factor_scores('u'); }), 1);
  EXPECT_EQ(console_text, "Matrix: CALL TO VAL WITH INDEX OUT OF RANGE \n");
  EXPECT_EQ(dir.read("T.usc"), "1 2\r\nFactor1 Factor2 \r\n");
}

TEST_F(factor_scores_test, FilesThatCannotBeOpened) {
  write_inputs();
  EXPECT_EQ(run_stage([] { factor_scores('u'); }), 1);
  EXPECT_EQ(console_text, "\n<<**** FATAL ERROR ****>>\nSCORE: CANNOT OPEN RAW DATA FILE T.DAT\n");

  dir.write("T.dat", "1 3\nA B C\nx 13 0 0\n");
  ASSERT_EQ(mkdir(dir.file("T.usc").c_str(), 0755), 0);
  console_text.clear();
  EXPECT_EQ(run_stage([] { factor_scores('u'); }), 1);
  EXPECT_EQ(console_text, "\n<<**** FATAL ERROR ****>>\nSCORE: CANNOT OPEN OUTPUT SCORE FILE T.USC\n");
}

// A device that is always full: the buffered writes fail, at the latest
// when the file is closed, and the pass must not report success.
TEST_F(factor_scores_test, AFailedWriteEndsTheRun) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  write_inputs();
  dir.write("T.dat", "1 3\nA B C\nx 13 0 0\n");
  ASSERT_EQ(symlink("/dev/full", dir.file("T.usc").c_str()), 0);
  EXPECT_EQ(run_stage([] { factor_scores('u'); }), 1);
  EXPECT_EQ(console_text, "\n<<**** FATAL ERROR ****>>\nSCORE: ERROR WRITING SCORE FILE \n");
}

class score_stage_test : public factor_scores_test {
 protected:
  void write_components() {
    write_inputs();
    write_result("uev", {{0.8, 0.2}, {0.6, -0.5}, {0.4, 0.7}}, {"A", "B", "C"}, {"Factor1", "Factor2"});
    write_result("rev", {{0.82, 0.1}, {0.7, -0.35}, {0.25, 0.77}}, {"A", "B", "C"}, {"Factor1", "Factor2"});
    write_result("uel", {{1.16, 0.78}}, {}, {"Factor1", "Factor2"});
    dir.write("T.dat", "2 3\nA B C\nx 13 0 0\ny 8 -3 1\n");
  }
};

TEST_F(score_stage_test, ScoresBothSolutionsAfterARotation) {
  write_components();
  settings().rotate = true;
  ASSERT_EQ(run_stage(score_factors), 0);
  EXPECT_EQ(console_text, "Unrotated factor scores calculated.\nRotated factor scores calculated.\n");
  for (const char* name : {"T.uwt", "T.rwt", "T.usc", "T.rsc"}) EXPECT_TRUE(dir.exists(name)) << name;
}

// One retained factor: the run sequence has switched rotation off, so only
// the unrotated weights and scores exist.
TEST_F(score_stage_test, OneFactorScoresOnlyTheUnrotatedSolution) {
  write_inputs();
  write_result("uev", {{0.8}, {0.6}, {0.4}}, {"A", "B", "C"}, {"Factor1"});
  write_result("uel", {{1.16}}, {}, {"Factor1"});
  dir.write("T.dat", "2 3\nA B C\nx 13 0 0\ny 8 -3 1\n");
  ASSERT_EQ(run_stage(score_factors), 0);
  EXPECT_EQ(console_text, "Unrotated factor scores calculated.\n");
  EXPECT_EQ(dir.read("T.usc").substr(0, 15), "2 1\r\nFactor1 \r\n");
  EXPECT_FALSE(dir.exists("T.rwt"));
  EXPECT_FALSE(dir.exists("T.rsc"));
}

}  // namespace
}  // namespace tarvona
