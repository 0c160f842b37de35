// tarvona-scales end to end: a whole report on the fixture's factor pattern,
// the keys file's errors with their line numbers, usage errors, files that
// cannot be used, and the files a run leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "scales/scales_test_support.h"

namespace tarvona::testing {
namespace {

// A rotated pattern in the matrix file layout: counts, factor labels, then one labelled row per
// item, each line ending in a space and CRLF. A1 to A4 load on Factor1 and B1 to B4 on Factor2,
// with B3 at -0.61. D1's largest |loading| is 0.25, under the 0.3 cut, and C2 (0.55) is the only
// item on Factor3.
const std::string pattern =
    "10 3 \r\nFactor1 Factor2 Factor3 \r\nA1 0.81 0.02 0.1 \r\nA2 0.7 0.1 0 \r\nA3 0.69 -0.05 0.1 \r\n"
    "A4 0.6 0.1 -0.1 \r\nB1 0.1 0.72 0 \r\nB2 0 0.6 0.05 \r\nB3 0.1 -0.61 0 \r\nB4 0.05 0.7 0 \r\n"
    "D1 0.2 0.1 -0.25 \r\nC2 0.1 0.3 0.55 \r\n";

// The scales a rotated run suggests: B3 found reversed from its negative
// loading, D1 and the lone C2 named as left out.
TEST(ScalesEndToEndTest, WholeReportFromARotatedPattern) {
  temp_dir dir;
  dir.copy_fixture("scales_items.dat", "ITEMS.dat");
  dir.write("ITEMS.rev", pattern);
  // ITEMS.uev holds text that is not a pattern, so the run succeeds only if it reads ITEMS.rev,
  // the file the report names.
  dir.write("ITEMS.uev", "not a pattern");
  const run_result run = run_scales(dir, {"items", "--from", "run"});
  ASSERT_EQ(0, run.exit_code) << run.errors;
  EXPECT_EQ("", run.errors);
  // Factor3 keeps only C2 and is dropped as a one-item scale, leaving 2 scales. B3 is listed as
  // -B3 and marked (-). With just two group factors, the general factor's loadings are set equal
  // and the report says it is not identified.
  EXPECT_EQ(R"(Scales of ITEMS.dat: 150 observations, 2 scales
  Items from ITEMS.rev: each on the factor of its largest |loading|,
  if at least 0.3; reversed when that loading is negative
  Left out, largest |loading| below 0.3: D1
  Left out, alone on their factor: Factor3 (C2)
  Reversed items: max + min - x, with each item's observed minimum and maximum

Factor1: 4 items: A1 A2 A3 A4
  Cronbach's alpha: 0.7905 (95% CI 0.7299 to 0.8404, Feldt); standardised 0.7911
  Guttman's lambda6: 0.7496
  McDonald's omega total: 0.7964
  Inter-item r: average 0.4863, median 0.4676; signal/noise 3.79
  Scale score (mean of the items): mean 3.0333, sd 0.8831
    Item              Mean      SD  r.drop   r.cor  alpha if dropped
    A1                3.0733  1.0997  0.7018  0.7933            0.6873
    A2                2.9933  1.1021  0.5790  0.6600            0.7488
    A3                2.9533  1.1777  0.6166  0.6962            0.7301
    A4                3.1133  1.1265  0.5076  0.5659            0.7836

Factor2: 4 items: B1 B2 -B3 B4
  Cronbach's alpha: 0.6799 (95% CI 0.5873 to 0.7561, Feldt); standardised 0.6800
  Guttman's lambda6: 0.6215
  McDonald's omega total: 0.6827
  Inter-item r: average 0.3469, median 0.3251; signal/noise 2.12
  Scale score (mean of the items): mean 2.8283, sd 0.7778
    Item              Mean      SD  r.drop   r.cor  alpha if dropped
    B1                2.8533  1.1015  0.5103  0.6265            0.5818
    B2                2.7800  1.0736  0.4661  0.5649            0.6116
    B3 (-)            2.8267  1.0976  0.4022  0.4857            0.6527
    B4                2.8533  1.0830  0.4705  0.5754            0.6086
  (-): reversed, high + low - x.

General factor: 8 items, 2 group factors (minres, oblimin, Schmid-Leiman)
  Two group factors load equally on the general factor (the square root of
  their correlation): with fewer than three it is not identified
  Omega hierarchical: 0.4014
  Omega total: 0.8013
  Explained common variance of the general factor: 0.3429
)",
            run.output);
  // The JSON document beside it, with the settings and what was left out.
  const nlohmann::json json = nlohmann::json::parse(dir.read("ITEMS.scales.json"));
  // The JSON records the source and the file actually read. left_out holds only D1, while C2,
  // dropped with its lone factor, is not listed there. B3 appears under the second scale's
  // reversed items, and omega uses 2 factors.
  EXPECT_EQ("ITEMS", json["data_set"]);
  EXPECT_EQ("run", json["settings"]["items_from"]);
  EXPECT_EQ("ITEMS.rev", json["settings"]["items_file"]);
  EXPECT_EQ(nlohmann::json({"D1"}), json["left_out"]);
  EXPECT_EQ(nlohmann::json({"B3"}), json["scales"][1]["reversed"]);
  EXPECT_EQ(2, json["omega"]["factors"]);
}

// The scales of tarvona-efa's oblimin pattern of the survey are the
// survey's three groups of statements, none reversed.
TEST(ScalesEndToEndTest, ScalesOfTheEfaPattern) {
  temp_dir dir;
  dir.write("SURVEY.dat", read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat"));
  // tarvona-efa is looked for beside the companion binary under test; fitting three factors must
  // leave SURVEY.epa before --from efa can read it.
  const std::string efa =
      (std::filesystem::path(TARVONA_COMPANION_BINARY).parent_path() / "tarvona-efa").string();
  const run_result fit = run_binary(efa, dir, {"survey", "--factors", "3"});
  ASSERT_EQ(0, fit.exit_code) << fit.errors;
  ASSERT_TRUE(dir.exists("SURVEY.epa"));
  const run_result run = run_scales(dir, {"survey", "--from", "efa"});
  ASSERT_EQ(0, run.exit_code) << run.errors;
  EXPECT_NE(std::string::npos, run.output.find("\n  Items from SURVEY.epa: each on the factor"));
  const nlohmann::json json = nlohmann::json::parse(dir.read("SURVEY.scales.json"));
  // Scales are compared as a set of item sets, so neither the order of the scales nor the order of
  // items within one affects the check.
  std::set<std::set<std::string>> groups;
  for (const nlohmann::json& scale : json["scales"]) {
    groups.insert(scale["items"].get<std::set<std::string>>());
    EXPECT_TRUE(scale["reversed"].empty()) << scale["name"];
  }
  EXPECT_EQ((std::set<std::set<std::string>>{{"SLEEP", "ENERGY", "FITNESS", "APPETITE"},
                                             {"FRIENDS", "FAMILY", "CLUBS", "TALK"},
                                             {"PAY", "TASKS", "BOSS", "CAREER"}}),
            groups);
  EXPECT_TRUE(json["left_out"].empty());
}

// Flags, notes and nulls: B3 keyed with the others when it should be
// reversed; a scale of two items.
TEST(ScalesEndToEndTest, FlagsAndUndefinedValues) {
  temp_dir dir;
  dir.copy_fixture("scales_items.dat", "ITEMS.dat");
  // Forgot keys B3 with the others, so its r.drop comes out -0.4022 and its row carries both + and
  // !. Pair has two items, so omega total and alpha if dropped are undefined. The text after '#'
  // is a comment.
  dir.write("keys.txt", "Forgot: B1 B2 B3 B4\nPair: C1 C2  # two items\n");
  const run_result run = run_scales(dir, {"items", "--keys", "keys.txt", "--omega", "1"});
  ASSERT_EQ(0, run.exit_code) << run.errors;
  // Each expected line is searched for with a newline on both sides, so it must match a whole
  // report line, padding included.
  for (const char* line : {"    B3                3.1733  1.0976 -0.4022 -0.6521            0.6527 + !",
                           "  +: alpha is higher without the item.",
                           "  !: keyed against the rest of the scale (r.drop below 0); is its key right?",
                           "  McDonald's omega total: not computed",
                           "  Note: two items: no omega total (one factor of two items is not identified)",
                           "    C1                3.0333  1.0894  0.3305  0.4689                --"})
    EXPECT_NE(std::string::npos, run.output.find(std::string("\n") + line + "\n")) << line << "\n"
                                                                                   << run.output;
  const nlohmann::json json = nlohmann::json::parse(dir.read("ITEMS.scales.json"));
  // item_stats[2] is B3, third in Forgot's key order. It is flagged on both counts, while B1 at
  // index 0 is not keyed against the rest.
  const nlohmann::json& forgot = json["scales"][0]["item_stats"][2];
  EXPECT_EQ(true, forgot["raises_alpha"]);
  EXPECT_EQ(true, forgot["keyed_against_rest"]);
  EXPECT_EQ(false, json["scales"][0]["item_stats"][0]["keyed_against_rest"]);
  const nlohmann::json& pair = json["scales"][1];
  // Undefined values of the two-item scale are JSON nulls, not numbers, and the scale carries its
  // single note.
  EXPECT_TRUE(pair["omega_total"].is_null());
  EXPECT_TRUE(pair["item_stats"][0]["alpha_if_dropped"].is_null());
  EXPECT_EQ(1u, pair["notes"].size());
}

// One keys file that must fail: its text and the message expected after the program's prefix.
struct keys_error {
  const char* name;
  std::string keys;
  std::string message;  ///< after "tarvona-scales: "
};

TEST(ScalesEndToEndTest, KeysFileErrorsNameTheLine) {
  const keys_error cases[] = {
      {"no colon", "# scales\n\nHealth SLEEP ENERGY\n",
       "keys.txt:3: no ':' after a scale's name (a line reads NAME: ITEM ITEM -ITEM ...)"},
      {"no name", "Health: SLEEP ENERGY\n  : FRIENDS FAMILY\n", "keys.txt:2: no scale name before ':'"},
      {"two words", "Body health: SLEEP ENERGY\n",
       "keys.txt:1: scale name 'Body health' is more than one word"},
      {"named twice", "Health: SLEEP ENERGY\r\nWork: PAY TASKS\r\nHealth: FITNESS APPETITE\r\n",
       "keys.txt:3: scale Health is named again (first on line 1)"},
      {"empty scale", "Health: SLEEP ENERGY\nSocial:   # to do\n", "keys.txt:2: scale Social has no items"},
      {"one item", "Health: SLEEP\n", "keys.txt:1: scale Health has one item; a scale needs at least two"},
      {"unknown item", "Health: SLEEP ENERGY\nWork: PAY TASKS -BOS\n",
       "keys.txt:2: unknown item BOS in scale Work"},
      {"lone minus", "Work: PAY - TASKS\n", "keys.txt:1: a '-' without an item in scale Work"},
      {"item twice", "Work: PAY TASKS -PAY\n", "keys.txt:1: item PAY is listed twice in scale Work"},
      {"no scale", "# nothing yet\n\n", "keys.txt: no scale (each line reads NAME: ITEM ITEM -ITEM ...)"},
  };
  for (const keys_error& test : cases) {
    SCOPED_TRACE(test.name);
    temp_dir dir;
    dir.write("SURVEY.dat", read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat"));
    dir.write("keys.txt", test.keys);
    const run_result run = run_scales(dir, {"survey", "--keys", "keys.txt"});
    EXPECT_EQ(1, run.exit_code);
    EXPECT_EQ("", run.output);
    EXPECT_EQ("tarvona-scales: " + test.message + "\n", run.errors);
    EXPECT_FALSE(dir.exists("SURVEY.scales.json"));
  }
}

// An error run: its arguments, the contents of DATA.dat (empty means the fixture is copied in),
// the exit code, and the exact standard error.
struct error_case {
  const char* name;
  std::vector<std::string> args;
  std::string data;  ///< DATA.dat; the fixture when empty
  int exit_code;
  std::string errors;
};

// Usage errors exit with 2 and end with the help hint; errors met while opening or reading files
// exit with 1 and carry no hint. The dataset name is upper-cased before .dat is added, so data
// opens DATA.dat and nothing fails on NOTHING.dat.
TEST(ScalesEndToEndTest, ErrorsHaveOneMessageAndTheirExitCode) {
  const std::string hint = "\nTry 'tarvona-scales --help' for more information.\n";
  // In the short data case the header announces 3 observations of 4 variables, but z's line holds
  // three values followed by blanks, so the file ends inside observation 3. In the zero-variance
  // case, Odd includes Z1, whose fixture values are all 3.
  const error_case cases[] = {
      {"no data set", {}, "", 2, "tarvona-scales: DATASET is required" + hint},
      {"no scales",
       {"data"},
       "",
       2,
       "tarvona-scales: give the scales with --keys FILE or --from efa|run" + hint},
      {"both sources",
       {"data", "--keys", "keys.txt", "--from", "run"},
       "",
       2,
       "tarvona-scales: --keys excludes --from" + hint},
      {"unknown source",
       {"data", "--from", "spss"},
       "",
       2,
       "tarvona-scales: --from: not efa or run: spss" + hint},
      {"minimum loading without a pattern",
       {"data", "--keys", "keys.txt", "--min-loading", "0.4"},
       "",
       2,
       "tarvona-scales: --min-loading requires --from" + hint},
      {"minimum loading above 1",
       {"data", "--from", "run", "--min-loading", "1.5"},
       "",
       2,
       "tarvona-scales: --min-loading: not a number from 0 to 1: 1.5" + hint},
      {"range upside down",
       {"data", "--keys", "keys.txt", "--reverse-range", "7,1"},
       "",
       2,
       "tarvona-scales: --reverse-range: MIN is not below MAX: 7,1" + hint},
      {"range of one number",
       {"data", "--keys", "keys.txt", "--reverse-range", "7"},
       "",
       2,
       "tarvona-scales: --reverse-range: not MIN,MAX: 7" + hint},
      {"no omega factors",
       {"data", "--keys", "keys.txt", "--omega", "0"},
       "",
       2,
       "tarvona-scales: --omega: not a whole number from 1 to 1000: 0" + hint},
      {"missing data set",
       {"nothing", "--keys", "keys.txt"},
       "",
       1,
       "tarvona-scales: cannot open NOTHING.dat: No such file or directory\n"},
      {"missing keys file",
       {"data", "--keys", "absent.txt"},
       "",
       1,
       "tarvona-scales: cannot open absent.txt: No such file or directory\n"},
      {"no pattern",
       {"data", "--from", "run"},
       "",
       1,
       "tarvona-scales: neither DATA.rev nor DATA.uev is here (run tarvona DATA first; with -R for the "
       "rotated "
       "pattern)\n"},
      {"no efa pattern",
       {"data", "--from", "efa"},
       "",
       1,
       "tarvona-scales: cannot open DATA.epa (run tarvona-efa DATA first): No such file or directory\n"},
      {"short data file",
       {"data", "--keys", "keys.txt"},
       "3 4\nA1 A2 C1 C2\nx 1 2 3 4\ny 2 3 4 5\nz 3 1 2\n   \n",
       1,
       "tarvona-scales: DATA.dat: the file ends in observation 3 (z), short of the 3 observations of 4 "
       "variables its header announces (tarvona needs a line end or a blank after the last value)\n"},
      {"zero variance",
       {"data", "--keys", "zero.txt"},
       "",
       1,
       "tarvona-scales: item Z1 of scale Odd has zero variance (every value is 3); it cannot be part of a "
       "scale\n"},
  };
  for (const error_case& test : cases) {
    SCOPED_TRACE(test.name);
    temp_dir dir;
    if (test.data.empty())
      dir.copy_fixture("scales_items.dat", "DATA.dat");
    else
      dir.write("DATA.dat", test.data);
    // Both keys files are written in every case, even when the arguments do not name them, so only
    // the arguments decide which error is met.
    dir.write("keys.txt", "Pair: C1 C2\n");
    dir.write("zero.txt", "Fine: A1 A2 A3\nOdd: A1 Z1 A2\n");
    const run_result run = run_scales(dir, test.args);
    EXPECT_EQ(test.exit_code, run.exit_code);
    EXPECT_EQ("", run.output);
    EXPECT_EQ(test.errors, run.errors);
  }
}

// The files a run leaves: the JSON document always, the scores when asked,
// both in --output-dir; --json FILE writes the same document, and --json -
// puts it on standard output in place of the report.
TEST(ScalesEndToEndTest, FilesOfARun) {
  temp_dir dir;
  dir.write("SURVEY.dat", read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat"));
  dir.write("keys.txt", survey_keys);
  std::filesystem::create_directory(dir.file("out"));
  // Survey.dat, given in mixed case with its extension, still resolves to SURVEY.dat and names the
  // outputs SURVEY.*. -o puts the JSON and the scores into out, and --json copy.json writes a
  // further copy relative to the run's directory.
  const run_result run =
      run_scales(dir, {"Survey.dat", "--keys", "keys.txt", "--scores", "-o", "out", "--json", "copy.json"});
  ASSERT_EQ(0, run.exit_code) << run.errors;
  std::set<std::string> files;
  // Only names not starting with '.' enter the set, and each path is made relative to the
  // temporary directory so the set can be compared literally.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path()))
    if (entry.path().filename().string().front() != '.')
      files.insert(entry.path().lexically_relative(dir.path()).string());
  EXPECT_EQ((std::set<std::string>{"SURVEY.dat", "keys.txt", "copy.json", "out", "out/SURVEY.scales.json",
                                   "out/SURVEY.ssc"}),
            files);
  EXPECT_EQ(dir.read("copy.json"), dir.read("out/SURVEY.scales.json"));
  EXPECT_NE(std::string::npos, run.output.find("\nScale scores written to out/SURVEY.ssc\n"));
  // The scores file uses the matrix layout: 300 rows by 3 scales, the scale names as column
  // labels, then each observation's label and its scale scores, such as 4 for R001 on Health, a
  // mean of its items.
  const std::string start = "300 3 \r\nHealth Social Work \r\nR001 4 5.25 2.75 \r\nR002 5.5 6.25 4 \r\n";
  EXPECT_EQ(start, dir.read("out/SURVEY.ssc").substr(0, start.size()));

  // With --json - the document goes to standard output in place of the report, and the
  // SURVEY.scales.json written beside it has the same bytes.
  const run_result json = run_scales(dir, {"survey", "--keys", "keys.txt", "--json", "-"});
  ASSERT_EQ(0, json.exit_code) << json.errors;
  EXPECT_EQ(dir.read("SURVEY.scales.json"), json.output);
  const nlohmann::json document = nlohmann::json::parse(json.output);
  // Only the presence of these keys is checked here, at the top level, in the first scale, in its
  // first item row and in the omega block.
  for (const char* key : {"data_set", "observations", "settings", "scales", "omega"})
    EXPECT_TRUE(document.contains(key)) << key;
  for (const char* key : {"name", "items", "reversed", "alpha", "std_alpha", "alpha_ci", "lambda6",
                          "omega_total", "average_r", "median_r", "mean", "sd", "item_stats"})
    EXPECT_TRUE(document["scales"][0].contains(key)) << key;
  for (const char* key : {"item", "mean", "sd", "r_drop", "r_cor", "alpha_if_dropped"})
    EXPECT_TRUE(document["scales"][0]["item_stats"][0].contains(key)) << key;
  for (const char* key : {"omega_h", "omega_total", "ecv", "factors"})
    EXPECT_TRUE(document["omega"].contains(key)) << key;
}

// Scale names of any length; the scores file's column labels are row labels
// of 10 bytes, shortened to unique labels that the report lists.
TEST(ScalesEndToEndTest, LongScaleNamesGetUniqueScoreLabels) {
  temp_dir dir;
  dir.write("SURVEY.dat", read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat"));
  // The first two names share their first 10 bytes. The first keeps conscienti, and the second
  // needs a ~ suffix; since conscien~1 is already the third scale's own name, it gets conscien~2.
  // agree fits and is kept as it is.
  dir.write("keys.txt",
            "conscientious: SLEEP ENERGY FITNESS APPETITE\nconscientiousness: FRIENDS FAMILY CLUBS TALK\n"
            "conscien~1: PAY TASKS BOSS\nagree: PAY CAREER\nabcdefghi\u00fc_more: FRIENDS TALK\n"
            "e\x89\x89\x89\x89\x89\x89\x89\x89\x89\x89\x89: PAY BOSS\n");
  const run_result run = run_scales(dir, {"survey", "--keys", "keys.txt", "--scores"});
  ASSERT_EQ(0, run.exit_code) << run.errors;
  // The fifth name's 10th byte is the first of a two-byte character; the
  // last name is not UTF-8 (no lead byte before its stray continuation
  // bytes), so it is cut at 10 bytes, never to nothing.
  const std::string start =
      "300 6 \r\nconscienti conscien~2 conscien~1 agree abcdefghi e\x89\x89\x89\x89\x89\x89\x89\x89\x89 \r\n";
  EXPECT_EQ(start, dir.read("SURVEY.ssc").substr(0, start.size()));
  // Only the changed names are listed, so conscien~1 and agree, which keep their own names, do not
  // appear in the list.
  EXPECT_NE(std::string::npos,
            run.output.find("\nScale scores written to SURVEY.ssc\n"
                            "  Its column labels hold 10 bytes: conscientious as conscienti,\n"
                            "    conscientiousness as conscien~2, abcdefghi\u00fc_more as abcdefghi,\n"
                            "    e\x89\x89\x89\x89\x89\x89\x89\x89\x89\x89\x89 as e\x89\x89\x89\x89\x89\x89\x89\x89\x89\n"))
      << run.output;
  EXPECT_NE(std::string::npos, run.output.find("conscientiousness")) << run.output;
}

TEST(ScalesEndToEndTest, HelpFitsIn80Columns) {
  temp_dir dir;
  const run_result run = run_scales(dir, {"--help"});
  EXPECT_EQ(0, run.exit_code);
  // Each line's length is measured from start to the next newline; the loop checks only lines that
  // end in a newline.
  std::size_t start = 0;
  for (std::size_t end = run.output.find('\n'); end != std::string::npos;
       end = run.output.find('\n', start)) {
    EXPECT_LE(end - start, 80u) << run.output.substr(start, end - start);
    start = end + 1;
  }
  // The help must also describe the --keys FILE option.
  EXPECT_NE(std::string::npos, run.output.find("--keys FILE"));
}

}  // namespace
}  // namespace tarvona::testing

namespace tarvona::testing {
namespace {

// Ordinal alpha: psych's alpha() of the survey's polychoric matrix gives
// 0.8176 for SLEEP ENERGY FITNESS APPETITE, with r.drop 0.7264 for SLEEP;
// the items' means stay those of the answers.
TEST(ScalesPolychoricTest, OrdinalAlphaOfTheSurvey) {
  temp_dir dir;
  dir.write("SURVEY.dat", read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/SURVEY.dat"));
  dir.write("keys.txt", "Health: SLEEP ENERGY FITNESS APPETITE\n");
  // With --cor poly, alpha and r.drop come from the items' polychoric correlations, while the Mean
  // and SD columns still show the raw answers, 4.1667 and 1.2979 for SLEEP.
  const run_result run = run_scales(dir, {"survey", "--keys", "keys.txt", "--cor", "poly"});
  ASSERT_EQ(0, run.exit_code) << run.errors;
  EXPECT_NE(std::string::npos, run.output.find("\n  Ordinal alpha and omega: from the items' polychoric correlations\n"
                                               "  Polychoric matrix written to SURVEY.pcr\n"));
  EXPECT_NE(std::string::npos, run.output.find("  Cronbach's alpha: 0.8176 ")) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("    SLEEP             4.1667  1.2979  0.7264  0.8105")) << run.output;
  const nlohmann::json document = nlohmann::json::parse(dir.read("SURVEY.scales.json"));
  EXPECT_EQ("polychoric", document["correlation"]);
  // The JSON names the correlation kind and holds four threshold entries for this four-item scale.
  EXPECT_EQ(4u, document["thresholds"].size());
  // find returning 0 means SURVEY.pcr begins with this 4 by 4 header, with the items in the key
  // file's order.
  EXPECT_EQ(0u, dir.read("SURVEY.pcr").find("4 4 \r\nSLEEP ENERGY FITNESS APPETITE \r\n"));
}

}  // namespace
}  // namespace tarvona::testing
