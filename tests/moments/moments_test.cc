// tarvona-moments end to end: a data set cut into shards, each shard's
// partial moments written by its own run, merged in any order (at once or in
// stages) into the same .mns, .sig and .cor bytes as tarvona's own run on the
// whole file; damaged files, shards of other variables and data the program
// refuses end with one line.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace tarvona::testing {
namespace {

run_result run_moments(const temp_dir& dir, const std::vector<std::string>& arguments) {
  return run_binary(TARVONA_COMPANION_BINARY, dir, arguments);
}

/// A data set file as its header tokens and its observations' lines.
struct data_file {
  std::string labels;
  int variables = 0;
  std::vector<std::string> rows;

  std::string text(std::size_t first, std::size_t end) const {
    std::string out = std::to_string(end - first) + " " + std::to_string(variables) + "\n" + labels + "\n";
    for (std::size_t i = first; i < end; ++i) out += rows[i] + "\n";
    return out;
  }
};

/// The tokens of `text`, one observation (label and values) to a line.
data_file split_rows(const std::string& text) {
  std::vector<std::string> tokens;
  std::string token;
  for (const char c : text) {
    if (c == ' ' || (c >= 9 && c <= 13)) {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
    } else {
      token += c;
    }
  }
  data_file file;
  const int n = std::stoi(tokens[0]);
  file.variables = std::stoi(tokens[1]);
  std::size_t at = 2;
  for (int j = 0; j < file.variables; ++j) file.labels += (j == 0 ? "" : " ") + tokens[at++];
  for (int i = 0; i < n; ++i) {
    std::string row = tokens[at++];
    for (int j = 0; j < file.variables; ++j) row += " " + tokens[at++];
    file.rows.push_back(row);
  }
  return file;
}

/// Decimal values far from zero relative to their spread, and one
/// variable whose magnitudes wander over many powers of ten.
std::string awkward_data(int n) {
  std::mt19937_64 random(5);
  std::uniform_int_distribution<int> digits(0, 99999);
  std::uniform_int_distribution<int> power(-40, 40);
  std::string text = std::to_string(n) + " 4\nOFFSET SMALL WIDE PLAIN\n";
  for (int i = 0; i < n; ++i) {
    text += "o" + std::to_string(i + 1) + " 1000000." + std::to_string(digits(random)) + " 0.000" +
            std::to_string(digits(random)) + " " + std::to_string(digits(random) + 1) + "e" +
            std::to_string(power(random)) + " " + std::to_string(digits(random) % 7) + "\n";
  }
  return text;
}

const char* const result_files[] = {"SURVEY.mns", "SURVEY.sig", "SURVEY.cor"};

/// Cuts `data` at `cuts`, writes each shard's partial moments, merges them
/// in a shuffled order and expects the program's files for the whole data.
void expect_program_files(const std::string& data, std::vector<std::size_t> cuts, unsigned seed) {
  temp_dir whole;
  whole.write("SURVEY.dat", data);
  ASSERT_EQ(0, run_tarvona_binary(whole, {"survey"}).exit_code);

  const data_file file = split_rows(data);
  cuts.insert(cuts.begin(), 0);
  cuts.push_back(file.rows.size());
  temp_dir dir;
  std::vector<std::string> partial_files;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const std::string shard = "part" + std::to_string(i) + ".dat";
    dir.write(shard, file.text(cuts[i], cuts[i + 1]));
    partial_files.push_back("part" + std::to_string(i) + ".tvm");
    const run_result shard_run = run_moments(dir, {shard, "-o", partial_files.back()});
    ASSERT_EQ(0, shard_run.exit_code) << shard_run.errors;
    EXPECT_EQ("Wrote " + partial_files.back() + ": the partial moments of " + std::to_string(cuts[i + 1] - cuts[i]) +
                  (cuts[i + 1] - cuts[i] == 1 ? " observation" : " observations") + " of " +
                  std::to_string(file.variables) + " variables.\n",
              shard_run.errors);
  }
  std::mt19937 random(seed);
  std::shuffle(partial_files.begin(), partial_files.end(), random);
  std::vector<std::string> arguments = {"--merge"};
  arguments.insert(arguments.end(), partial_files.begin(), partial_files.end());
  arguments.insert(arguments.end(), {"-o", "survey"});
  const run_result merged = run_moments(dir, arguments);
  ASSERT_EQ(0, merged.exit_code) << merged.errors;
  EXPECT_EQ("Wrote SURVEY.cor, SURVEY.mns and SURVEY.sig: " + std::to_string(file.rows.size()) + " observations of " +
                std::to_string(file.variables) + " variables from " + std::to_string(partial_files.size()) +
                " files.\n",
            merged.errors);
  for (const char* name : result_files) {
    ASSERT_FALSE(whole.read(name).empty()) << name;
    EXPECT_EQ(whole.read(name), dir.read(name)) << name;
  }

  // In stages: the first two shards, then the rest with that.
  if (partial_files.size() >= 3) {
    ASSERT_EQ(0, run_moments(dir, {"--merge", partial_files[0], partial_files[1], "--partial", "-o", "ab.tvm"})
                     .exit_code);
    std::vector<std::string> staged = {"--merge"};
    staged.insert(staged.end(), partial_files.begin() + 2, partial_files.end());
    staged.insert(staged.end(), {"ab.tvm", "-o", "staged"});
    ASSERT_EQ(0, run_moments(dir, staged).exit_code);
    for (const char* name : result_files) {
      const std::string staged_name = "STAGED" + std::string(name).substr(6);
      EXPECT_EQ(whole.read(name), dir.read(staged_name)) << staged_name;
    }
  }
}

TEST(MomentsTest, ShardsGiveTheProgramsFilesForTheSurvey) {
  const std::string survey = read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat");
  // An empty shard, one of one observation, and shards of any size.
  expect_program_files(survey, {0, 1, 2, 150, 299}, 1);
  expect_program_files(survey, {100, 200}, 2);
}

TEST(MomentsTest, ShardsGiveTheProgramsFilesForAwkwardValues) {
  const std::string data = awkward_data(2500);
  expect_program_files(data, {7, 1100, 1101, 2400}, 3);
  const std::string offset = read_file(std::string(TARVONA_TEST_DATA) + "/association_offset.dat");
  for (std::size_t cut = 1; cut < 120; cut += 17) expect_program_files(offset, {cut}, static_cast<unsigned>(cut));
}

TEST(MomentsTest, RefusalsAreOneLine) {
  temp_dir dir;
  dir.write("a.dat", "3 2\nX Y\no1 1 2\no2 2 5\no3 3 1\n");
  dir.write("b.dat", "2 2\nX Z\no4 1 2\no5 2 7\n");
  dir.write("c.dat", "2 3\nX Y Z\no4 1 2 3\no5 2 7 1\n");
  dir.write("short.dat", "3 2\nX Y\no1 1 2\no2 2 5\n");
  dir.write("constant.dat", "3 2\nX Y\no1 1 2\no2 1 5\no3 1 1\n");
  dir.write("huge.dat", "2 2\nX Y\no1 1 1e400\no2 2 5\n");
  for (const char* name : {"a", "b", "c", "constant"})
    ASSERT_EQ(0, run_moments(dir, {std::string(name) + ".dat", "-o", std::string(name) + ".tvm"}).exit_code) << name;
  const std::string bytes = dir.read("a.tvm");
  std::string flipped = bytes;
  flipped[bytes.size() / 2] = static_cast<char>(flipped[bytes.size() / 2] ^ 4);
  dir.write("flipped.tvm", flipped);
  dir.write("cut.tvm", bytes.substr(0, bytes.size() - 10));
  const std::string cut_message = "cut.tvm: truncated partial moments: " + std::to_string(bytes.size() - 10) +
                                  " bytes of " + std::to_string(bytes.size());

  struct refusal {
    std::vector<std::string> arguments;
    int status;
    std::string message;
  };
  const std::vector<refusal> refusals = {
      {{"--merge", "a.tvm", "b.tvm", "-o", "out"}, 1, "b.tvm: variable 2 is Z, not Y as in a.tvm"},
      {{"--merge", "a.tvm", "c.tvm", "-o", "out"}, 1, "c.tvm: 3 variables, not 2 as in a.tvm"},
      {{"--merge", "a.tvm", "flipped.tvm", "-o", "out"}, 1,
       "flipped.tvm: damaged partial moments: the checksum does not match"},
      {{"--merge", "cut.tvm", "-o", "out"}, 1, cut_message},
      {{"--merge", "a.dat", "-o", "out"}, 1, "a.dat: not partial moments (they begin with TVMOMENT)"},
      {{"--merge", "missing.tvm", "-o", "out"}, 1, "cannot open missing.tvm: No such file or directory"},
      {{"short.dat", "-o", "short.tvm"}, 1, "short.dat: it ends inside observation 3 of 3"},
      {{"huge.dat", "-o", "huge.tvm"}, 1, "huge.dat: a value of Y is beyond the range of doubles"},
      {{"--merge", "constant.tvm", "-o", "out"}, 1, "variable X has a variance of 0; tarvona refuses a constant variable"},
  };
  for (const refusal& each : refusals) {
    const run_result result = run_moments(dir, each.arguments);
    EXPECT_EQ(each.status, result.exit_code) << each.message;
    EXPECT_EQ("tarvona-moments: " + each.message + "\n", result.errors);
  }
  EXPECT_FALSE(dir.exists("OUT.cor"));
  EXPECT_FALSE(dir.exists("short.tvm"));

  // Usage errors: neither or both forms, --partial alone.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-o", "x"}, {"a.dat", "--merge", "a.tvm", "-o", "x"}, {"a.dat", "--partial", "-o", "x"}}) {
    const run_result result = run_moments(dir, arguments);
    EXPECT_EQ(2, result.exit_code) << result.errors;
    EXPECT_NE(std::string::npos, result.errors.find("Try 'tarvona-moments --help'")) << result.errors;
  }
}

}  // namespace
}  // namespace tarvona::testing
