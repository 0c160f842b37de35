// tarvona-report end to end: the real binary on a real run of the survey
// with the companions' files, on the program's files alone, on damaged
// inputs, and its command line. The page is checked as text here; the
// browser tests check it rendered.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "web_report/report_fixture.h"

namespace tarvona::testing {
namespace {

// Runs the report with `arguments` (by default just the data set name), requires exit 0 and an
// empty error stream, and returns SURVEY.html; the checks are EXPECTs, so the file is still read
// and returned after a failed run.
std::string page_of(const temp_dir& dir, const std::vector<std::string>& arguments = {"survey"}) {
  const run_result run = run_report(dir, arguments);
  EXPECT_EQ(0, run.exit_code) << run.errors;
  EXPECT_EQ("", run.errors);
  return dir.read("SURVEY.html");
}

// The text of the table whose caption is `caption` (the first such table).
std::string table_of(const std::string& page, const std::string& caption) {
  // Returns the text from the caption up to, but not including, the next "</table>", or an empty
  // string when no table has that caption, so `.empty()` checks whether a table is present; if no
  // "</table>" follows, find gives npos and substr takes the rest of the page.
  const std::size_t start = page.find("<caption>" + caption + "</caption>");
  if (start == std::string::npos) return {};
  return page.substr(start, page.find("</table>", start) - start);
}

// The row header cells of each row group of a table.
std::vector<std::vector<std::string>> row_groups(const std::string& table) {
  std::vector<std::vector<std::string>> groups;
  // Each <tbody> is one group, and the row headers in it are read up to the next '<'. For example,
  // "<tbody><tr><th scope=\"row\">BOSS</th>" gives {"BOSS"}. The next search starts at the group's
  // "</tbody>", so groups come out in page order.
  std::size_t at = table.find("<tbody>");
  while (at != std::string::npos) {
    const std::size_t end = table.find("</tbody>", at);
    groups.push_back(values_after(table.substr(at, end - at), "<th scope=\"row\">", '<'));
    at = table.find("<tbody>", end);
  }
  return groups;
}

// Needs a survey run with -S (the default of run_survey) plus both companion fixtures, so that
// every section and figure of the page has its input.
TEST(ReportPageTest, SurveyWithEveryCompanionIsOneSelfContainedPage) {
  temp_dir dir;
  run_survey(dir);
  add_companion_files(dir);
  const run_result run = run_report(dir, {"survey"});
  ASSERT_EQ(0, run.exit_code) << run.errors;
  // On success the only output is the name of the page written.
  EXPECT_EQ("SURVEY.html\n", run.output);
  const std::string page = dir.read("SURVEY.html");

  // A match at position 0 means the page starts with this exact prefix.
  EXPECT_EQ(0u, page.find("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"));
  // Nothing outside the file: no scripts, style sheets, images or fonts by
  // reference, and every link and reference points into the page.
  for (const char* outside : {"<script", "<link", " src=", "@import", "@font-face", "http://www.w3.org/1999/xhtml"})
    EXPECT_EQ(std::string::npos, page.find(outside)) << outside;
  // The ids go into a set, so equal sizes prove that no id appears twice; the set is then used to
  // resolve each reference.
  std::vector<std::string> ids = values_after(page, " id=\"", '"');
  const std::set<std::string> unique(ids.begin(), ids.end());
  EXPECT_EQ(unique.size(), ids.size()) << "an id is defined twice";
  // Each href must be a fragment (leading '#') that names an id on the page; the ASSERT keeps
  // reference[0] from reading an empty string.
  for (const std::string& reference : values_after(page, "href=\"", '"')) {
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ('#', reference[0]) << reference;
    EXPECT_TRUE(unique.count(reference.substr(1))) << reference;
  }
  // url(...) references, as used in styles and SVG, are held to the same rule: a '#' fragment that
  // names an id on the page.
  for (const std::string& reference : values_after(page, "url(", ')')) {
    EXPECT_TRUE(reference[0] == '#' && unique.count(reference.substr(1))) << reference;
  }
  // Inlined figures share one id space, so more than 20 references with each figure's prefix show
  // that glyph ids were not merged across figures.
  EXPECT_GT(count_of(page, "xlink:href=\"#efa-pattern-"), 20u) << "the glyphs of each figure keep their prefix";
  EXPECT_GT(count_of(page, "xlink:href=\"#efa-loadings-2-3-"), 20u) << "the glyphs of each figure keep their prefix";

  // Texts of elements whose class ends in "-heading"; a text that is only a newline is not a
  // heading title and is skipped.
  std::vector<std::string> headings;
  for (const std::string& heading : values_after(page, "-heading\">", '<'))
    if (heading != "\n") headings.push_back(heading);
  EXPECT_EQ(headings,
            (std::vector<std::string>{"1. Data", "2. Adequacy", "3. Number of factors", "4. Factor analysis by tarvona",
                                      "5. Common factors by tarvona-efa",
                                      "6. Reliability of the scales by tarvona-scales", "7. How this page was made"}));
  // Figure ids in document order: first the program's figures, then tarvona-efa's.
  EXPECT_EQ(values_after(page, "<figure id=\"", '"'),
            (std::vector<std::string>{"figure-scree", "figure-pattern", "figure-loadings-1-2", "figure-loadings-1-3",
                                      "figure-loadings-2-3", "figure-scores", "figure-efa-pattern", "figure-efa-phi",
                                      "figure-efa-loadings-1-2", "figure-efa-loadings-1-3", "figure-efa-loadings-2-3"}));
  // Each of the 11 figures has an accessible image role tied to a label, and the same number of
  // captions.
  EXPECT_EQ(11u, count_of(page, "role=\"img\" aria-labelledby="));
  EXPECT_EQ(11u, count_of(page, "<figcaption>"));
  EXPECT_EQ(std::string::npos, page.find("Not available")) << "everything is there";

  // The rotated pattern in the program's groups, largest signed loading first.
  const std::string pattern = table_of(page, "Loadings of the variables on the factors");
  // Three factors with four variables each; the order inside a group is checked as well as which
  // variables belong to it.
  EXPECT_EQ(row_groups(pattern), (std::vector<std::vector<std::string>>{{"BOSS", "CAREER", "PAY", "TASKS"},
                                                                        {"SLEEP", "ENERGY", "FITNESS", "APPETITE"},
                                                                        {"FAMILY", "CLUBS", "TALK", "FRIENDS"}}));
  // Classes mark the cut: BOSS's -0.73 is bold (strong) at the default cut, and its small loadings
  // on the other factors are faint.
  EXPECT_NE(std::string::npos,
            pattern.find("<tr><th scope=\"row\">BOSS</th><td class=\"num strong\">-0.73</td><td class=\"num faint\">"
                         "-0.01</td><td class=\"num faint\">-0.02</td><td class=\"num\">0.53</td></tr>"));
  // Only the first factor's share of variance is pinned.
  EXPECT_NE(std::string::npos, pattern.find("<tr><th scope=\"row\">% of variance</th><td class=\"num\">20.04</td>"));

  // The check's numbers, from its library.
  EXPECT_NE(std::string::npos, page.find("<dt>Kaiser-Meyer-Olkin measure</dt><dd>0.7756, middling</dd>"));
  // The suggested number of factors appears as the option that would request it.
  EXPECT_NE(std::string::npos,
            page.find("<strong>Suggested: <code class=\"option\">-N3</code> (parallel analysis, factors);"));

  // tarvona-efa's solution: its fit, the pattern with h2, u2 and complexity, Phi and the structure.
  const std::string fit = table_of(page, "Fit of the model");
  // The fixture's fit values as the page formats them: a lower and upper RMSEA bound to four
  // decimals.
  EXPECT_NE(std::string::npos, fit.find("<th scope=\"row\">RMSEA 90% interval</th><td class=\"num\">0.0000 to 0.0123</td>"));
  EXPECT_NE(std::string::npos, fit.find("<th scope=\"row\">p value</th><td class=\"num\">0.987</td>"));
  // tarvona-efa's groups come in their own order, different from the program's pattern above.
  const std::string efa = table_of(page, "Pattern of the common factors (oblimin)");
  EXPECT_EQ(row_groups(efa), (std::vector<std::vector<std::string>>{{"SLEEP", "ENERGY", "FITNESS", "APPETITE"},
                                                                    {"FRIENDS", "TALK", "CLUBS", "FAMILY"},
                                                                    {"TASKS", "PAY", "CAREER", "BOSS"}}));
  // SLEEP's row: three loadings, then h2 0.64 and u2 0.36 (which add to 1), then complexity 1.00.
  EXPECT_NE(std::string::npos,
            efa.find("<th scope=\"row\">SLEEP</th><td class=\"num strong\">0.80</td><td class=\"num faint\">0.01</td>"
                     "<td class=\"num faint\">-0.03</td><td class=\"num\">0.64</td><td class=\"num\">0.36</td>"
                     "<td class=\"num\">1.00</td>"));
  // Cumulative proportion grows by 0.16 per factor: 0.16, 0.32, 0.48.
  EXPECT_NE(std::string::npos, efa.find("<th scope=\"row\">Cumulative proportion</th><td class=\"num\">0.16</td>"
                                        "<td class=\"num\">0.32</td><td class=\"num\">0.48</td>"));
  // One off-diagonal factor correlation is 0.12; the structure table only has to exist.
  EXPECT_NE(std::string::npos, table_of(page, "Factor correlations (Phi)").find("<td class=\"num\">0.12</td>"));
  EXPECT_FALSE(table_of(page, "Structure: correlations of the variables with the factors").empty());

  // tarvona-scales: a reversed item, a two-item scale without omega or an
  // interval, an item whose removal raises alpha, and omega hierarchical.
  const std::string scales = table_of(page, "Reliability of each scale");
  // PAIR has 2 items; the two escaped cells stand where this scale has no omega and no interval.
  EXPECT_NE(std::string::npos,
            scales.find("<th scope=\"row\">PAIR</th><td class=\"num\">2</td><td class=\"num strong\">0.70</td>"
                        "<td class=\"num\">0.70</td><td class=\"num\">\xE2\x80\x93</td><td class=\"num\">0.54</td>"
                        "<td class=\"num\">\xE2\x80\x93</td>"));
  const std::string items = table_of(page, "Items of each scale");
  // The reversed item FAMILY is shown with an escaped sign before its name.
  EXPECT_NE(std::string::npos, items.find("<th scope=\"row\">\xE2\x88\x92" "FAMILY</th>"));
  // The "flag" class marks an item whose removal raises alpha.
  EXPECT_NE(std::string::npos, items.find("<td class=\"num flag\">0.83</td>"));
  EXPECT_NE(std::string::npos, page.find("<dt>&omega;<sub>h</sub> (hierarchical)</dt><dd>0.21</dd>"));

  // The same inputs give the same bytes; a second page is refused without --force.
  const run_result again = run_report(dir, {"survey"});
  // A second run without --force exits 1 and leaves the existing page as it is.
  EXPECT_EQ(1, again.exit_code);
  EXPECT_EQ("tarvona-report: SURVEY.html exists; add --force to replace it\n", again.errors);
  // With --force the page is rewritten, and comparing bytes shows that the same inputs give
  // identical output.
  ASSERT_EQ(0, run_report(dir, {"survey", "--force"}).exit_code);
  EXPECT_EQ(page, dir.read("SURVEY.html"));
  // The self-contained page, with every figure inlined, stays under 2 MiB.
  EXPECT_LT(page.size(), 2u * 1024 * 1024);
}

// The real companions' documents: tarvona-efa and tarvona-scales on the
// survey, as the workflow runs them.
TEST(ReportPageTest, RealCompanionsOutput) {
  temp_dir dir;
  run_survey(dir);
  // The companions run in the same order as the workflow: tarvona-efa first, then tarvona-scales
  // with --from efa, in the same directory.
  const run_result efa = run_binary(TARVONA_EFA_BINARY, dir, {"survey"});
  ASSERT_EQ(0, efa.exit_code) << efa.errors;
  const run_result scales = run_binary(TARVONA_SCALES_BINARY, dir, {"survey", "--from", "efa"});
  ASSERT_EQ(0, scales.exit_code) << scales.errors;
  const std::string page = page_of(dir);
  EXPECT_EQ(std::string::npos, page.find("Not available"));
  EXPECT_NE(std::string::npos, page.find("<dt>Method</dt><dd>minres</dd>\n<dt>Rotation</dt><dd>oblimin</dd>\n"
                                         "<dt>Factors</dt><dd>3</dd>"));
  EXPECT_NE(std::string::npos, table_of(page, "Fit of the model").find("<th scope=\"row\">RMSEA 90% interval</th>"));
  EXPECT_FALSE(table_of(page, "Factor correlations (Phi)").empty());
  // Three scale rows and twelve item rows, one for each of the survey's variables.
  EXPECT_EQ(3u, count_of(table_of(page, "Reliability of each scale"), "<tr><th scope=\"row\">"));
  EXPECT_EQ(12u, count_of(table_of(page, "Items of each scale"), "<tr><th scope=\"row\">"));
  // The real value is not pinned; only its leading "0." is checked.
  EXPECT_NE(std::string::npos, page.find("<dt>&omega;<sub>h</sub> (hierarchical)</dt><dd>0."));
}

// The cut decides which loadings are bold; -o names the page; --date adds
// the day, and nothing else changes.
TEST(ReportPageTest, CutOutputAndDate) {
  temp_dir dir;
  run_survey(dir);
  // With -o the page goes to plain.html, and the default name is not written.
  ASSERT_EQ(0, run_report(dir, {"survey", "-o", "plain.html"}).exit_code);
  EXPECT_FALSE(dir.exists("SURVEY.html"));
  ASSERT_EQ(0, run_report(dir, {"survey", "-o", "cut.html", "--cut", "0.8"}).exit_code);
  const std::string cut = table_of(dir.read("cut.html"), "Loadings of the variables on the factors");
  // At cut 0.8, BOSS's -0.73 is no longer bold, as it was at the default cut.
  EXPECT_NE(std::string::npos, cut.find("<th scope=\"row\">BOSS</th><td class=\"num faint\">-0.73</td>"));
  // PAY's -0.799 shows as -0.80 but is below the cut.
  EXPECT_NE(std::string::npos, cut.find("<th scope=\"row\">PAY</th><td class=\"num faint\">-0.80</td>"));
  // TASKS shows the same -0.80 as PAY but is bold, so the cut is compared with the unrounded
  // loading, not the printed one.
  EXPECT_NE(std::string::npos, cut.find("<th scope=\"row\">TASKS</th><td class=\"num strong\">-0.80</td>"));
  EXPECT_NE(std::string::npos, dir.read("cut.html").find("Bold: |loading| &ge; 0.80"));

  ASSERT_EQ(0, run_report(dir, {"survey", "-o", "dated.html", "--date"}).exit_code);
  const std::string dated = dir.read("dated.html");
  const std::string undated = dir.read("plain.html");
  const std::size_t at = dated.find("Made by tarvona-report (Tarvona) 1.0 on ");
  ASSERT_NE(std::string::npos, at);
  // 40 is the length of "Made by tarvona-report (Tarvona) 1.0 on ", so the next 10 characters are
  // the day.
  const std::string day = dated.substr(at + 40, 10);
  // The day as YYYY-MM-DD (checked by hand: <regex> trips GCC 12's
  // maybe-uninitialized warning in the sanitizer build).
  ASSERT_EQ(10u, day.size());
  // Positions 4 and 7 must be dashes and all others digits.
  for (std::size_t i = 0; i < day.size(); ++i) {
    const bool dash = i == 4 || i == 7;
    EXPECT_TRUE(dash ? day[i] == '-' : (day[i] >= '0' && day[i] <= '9')) << day;
  }
  EXPECT_EQ("20", day.substr(0, 2)) << day;
  std::string without = dated;
  // at + 36 is the space before "on"; erasing 14 characters (" on " plus the 10-character day)
  // must give the undated page exactly.
  without.erase(at + 36, 14);
  EXPECT_EQ(undated, without);
}

// With the program's files alone (a run without -R or -S, no companions),
// the page shows what is there and names each missing part with the
// command that makes it; without the data set, the checks are named too.
TEST(ReportPageTest, ProgramFilesAloneSayWhatIsMissing) {
  temp_dir dir;
  // Only "survey" is passed, so there is no rotation (-R), no scores (-S) and no companion file.
  run_survey(dir, {"survey"});
  const std::string page = page_of(dir, {"survey"});
  // Without -R the pattern section shows the unrotated solution.
  EXPECT_NE(std::string::npos, page.find("<h3 id=\"pattern\">Unrotated factor pattern</h3>"));
  // Each missing part is named together with the command that would produce it.
  for (const char* note :
       {"<strong>Not available:</strong> a rotated solution. <code>tarvona survey -R</code> rotates the factors by "
        "varimax.",
        "<strong>Not available:</strong> scoring weights and factor scores. <code>tarvona survey -S</code> computes "
        "them.",
        "<strong>Not available:</strong> a common-factor solution (<code>SURVEY.efa.json</code>). <code>tarvona-efa "
        "survey</code> fits one",
        "<strong>Not available:</strong> the reliability of scales (<code>SURVEY.scales.json</code>). "
        "<code>tarvona-scales survey --from efa</code> forms"}) {
    EXPECT_NE(std::string::npos, page.find(note)) << note;
  }
  // Only five figures remain: no scores figure and none from tarvona-efa.
  EXPECT_EQ(values_after(page, "<figure id=\"", '"'),
            (std::vector<std::string>{"figure-scree", "figure-pattern", "figure-loadings-1-2", "figure-loadings-1-3",
                                      "figure-loadings-2-3"}));

  // The data set is removed after the first page; --force is needed because SURVEY.html already
  // exists.
  std::filesystem::remove(dir.file("SURVEY.dat"));
  const std::string without_data = page_of(dir, {"survey", "--force"});
  EXPECT_NE(std::string::npos,
            without_data.find("<strong>Not available:</strong> the data set <code>SURVEY.dat</code>, and with it the "
                              "checks of the data, their adequacy and the number of factors. <code>tarvona-import "
                              "FILE.csv NAME</code> makes a data set from a CSV file."));
  // With no data set the adequacy section disappears, but the scree figure is still drawn.
  EXPECT_EQ(std::string::npos, without_data.find("Adequacy"));
  EXPECT_NE(std::string::npos, without_data.find("<figure id=\"figure-scree\">"));
}

// What the companions tell besides their numbers: a Heywood case, why a fit
// statistic is not defined, the items left out of every scale.
TEST(ReportPageTest, CompanionsNotesAreShown) {
  temp_dir dir;
  run_survey(dir);
  std::string efa = source_file("tests/data/web_report_survey.efa.json");
  // replace with a length of 0 inserts text before the key, so the fixture gains a "heywood" list;
  // the indentation is only for readability.
  efa.replace(efa.find("\"converged\""), 0, "\"heywood\": [\"SLEEP\"],\n  ");
  // Inserts "not_defined" before "objective" in the same way, in the fit object.
  efa.replace(efa.find("\"objective\""), 0, "\"not_defined\": \"df is 0, so the model fits exactly\",\n    ");
  dir.write("SURVEY.efa.json", efa);
  std::string scales = source_file("tests/data/web_report_survey.scales.json");
  // Adds "left_out" to the scales fixture before "omega".
  scales.replace(scales.find("\"omega\""), 0, "\"left_out\": [\"BOSS\", \"CAREER\"],\n  ");
  dir.write("SURVEY.scales.json", scales);
  const std::string page = page_of(dir);
  EXPECT_NE(std::string::npos, page.find("<strong>Heywood case:</strong> a communality of 1 or more, or a uniqueness "
                                         "at its bound, for SLEEP."));
  EXPECT_NE(std::string::npos, page.find("A dash: not defined for this model: df is 0, so the model fits exactly"));
  EXPECT_NE(std::string::npos, page.find("<p>Items in no scale: BOSS, CAREER.</p>"));
}

// A damaged input ends the report with one line that names it, exit 1, and
// no page (nor a temporary file) left behind.
TEST(ReportErrorsTest, DamagedInputsWriteNoPage) {
  // name labels the case in failures; file is overwritten with content; message is the exact
  // expected error stream.
  struct damage {
    const char* name;
    const char* file;
    std::string content;
    std::string message;
  };
  const std::string efa = source_file("tests/data/web_report_survey.efa.json");
  const std::string scales = source_file("tests/data/web_report_survey.scales.json");
  std::string no_phi = efa;
  // Renaming the 5-character key "phi" to "fi" leaves the file valid JSON but without "phi".
  no_phi.replace(no_phi.find("\"phi\""), 5, "\"fi\"");
  std::string short_loadings = efa;
  // Removes the first 21-character loading row with its trailing ", ", leaving 11 rows where 12 x
  // 3 are expected.
  short_loadings.replace(short_loadings.find("[0.80, 0.01, -0.03], "), 21, "");
  std::string unknown_item = scales;
  // Both strings are 10 characters long; SISTER replaces FAMILY only in the reversed list, not
  // among the scale's items.
  unknown_item.replace(unknown_item.find("[\"FAMILY\"]"), 10, "[\"SISTER\"]");
  // The not_json message includes the JSON parser's own text with line, column and the last
  // characters read.
  const damage cases[] = {
      {"not_json", "SURVEY.efa.json", "{ \"method\": minres }",
       "tarvona-report: SURVEY.efa.json: not JSON (parse error at line 1, column 13: syntax error while parsing "
       "value - invalid literal; last read: '\"method\": m')\n"},
      {"missing_key", "SURVEY.efa.json", no_phi, "tarvona-report: SURVEY.efa.json: \"phi\" is missing\n"},
      {"wrong_shape", "SURVEY.efa.json", short_loadings,
       "tarvona-report: SURVEY.efa.json: \"loadings\" is not a 12 x 3 matrix of numbers\n"},
      {"unknown_reversed_item", "SURVEY.scales.json", unknown_item,
       "tarvona-report: SURVEY.scales.json, scale \"MR2\": the reversed item \"SISTER\" is not one of its items\n"},
      {"cut_matrix_file", "SURVEY.cev", "4 12\nFactor1\n", "tarvona-report: SURVEY.cev is not a readable matrix file\n"},
  };
  for (const damage& d : cases) {
    // Each case gets a fresh directory with the full set of inputs, so a case never sees an
    // earlier one's files.
    SCOPED_TRACE(d.name);
    temp_dir dir;
    run_survey(dir);
    add_companion_files(dir);
    dir.write(d.file, d.content);
    // Counted after the damaged file is written, so an equal count afterwards means no page and no
    // temporary file were left.
    const std::size_t files_before = std::distance(std::filesystem::directory_iterator(dir.path()), {});
    const run_result run = run_report(dir, {"survey"});
    EXPECT_EQ(1, run.exit_code);
    EXPECT_EQ(d.message, run.errors);
    EXPECT_EQ("", run.output);
    EXPECT_FALSE(dir.exists("SURVEY.html"));
    EXPECT_EQ(files_before, static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir.path()), {})));
  }
}

TEST(ReportErrorsTest, CommandLine) {
  temp_dir dir;
  // The hint follows usage errors (exit 2) but not the missing-inputs error (exit 1).
  const std::string hint = "Try 'tarvona-report --help' for more information.\n";
  struct usage {
    std::vector<std::string> arguments;
    int exit_code;
    std::string errors;
  };
  // The name is upper-cased for its files ("survey" becomes SURVEY.*); in the empty directory all
  // four inputs are missing.
  const usage cases[] = {
      {{}, 2, "tarvona-report: DATASET is required\n" + hint},
      {{"survey", "--cut", "1.5"}, 2, "tarvona-report: --cut: not a number from 0 to 1: 1.5\n" + hint},
      {{"./survey"}, 2, "tarvona-report: the data set name \"./survey\" is empty before its first dot\n" + hint},
      {{"survey"},
       1,
       "tarvona-report: found nothing of SURVEY to report (SURVEY.dat, SURVEY.cev, SURVEY.efa.json and "
       "SURVEY.scales.json are missing)\n"},
  };
  for (const usage& c : cases) {
    // All cases share one directory, which stays empty because every case fails before writing.
    const run_result run = run_report(dir, c.arguments);
    EXPECT_EQ(c.exit_code, run.exit_code);
    EXPECT_EQ(c.errors, run.errors);
    EXPECT_EQ("", run.output);
  }
  const run_result help = run_report(dir, {"--help"});
  EXPECT_EQ(0, help.exit_code);
  // A "\n" is put in front so that the first line also follows a marker; every line of help must
  // fit in 80 columns.
  for (const std::string& line : values_after("\n" + help.output, "\n", '\n'))
    EXPECT_LE(line.size(), 80u) << line;
  for (const char* option : {"-o,--output FILE", "--force", "--cut X", "--date", "--iterations N", "--q-type"})
    EXPECT_NE(std::string::npos, help.output.find(option)) << option;
  // --version prints only the name, the package in parentheses and the version.
  EXPECT_EQ("tarvona-report (Tarvona) 1.0\n", run_report(dir, {"--version"}).output);
}

}  // namespace
}  // namespace tarvona::testing

namespace tarvona::testing {
namespace {

// A solution of tarvona-efa --cor poly: the page says which correlations
// were factored and shows the items' thresholds as a table.
TEST(ReportPageTest, PolychoricSolutionShowsItsThresholds) {
  temp_dir dir;
  run_survey(dir);
  // tarvona-efa with --cor poly; no scales file is made, and the report still exits 0.
  const run_result efa = run_binary(TARVONA_EFA_BINARY, dir, {"survey", "--cor", "poly"});
  ASSERT_EQ(0, efa.exit_code) << efa.errors;
  ASSERT_EQ(0, run_report(dir, {"survey"}).exit_code);
  const std::string page = dir.read("SURVEY.html");
  EXPECT_NE(std::string::npos,
            page.find("<dt>Correlations</dt><dd>polychoric (two-step maximum likelihood)</dd>"));
  const std::string thresholds =
      table_of(page, "Thresholds of the items (normal quantiles of their cumulative proportions)");
  // SLEEP's first threshold is pinned to three decimals; the table is printed if the check fails.
  EXPECT_NE(std::string::npos, thresholds.find("<th scope=\"row\">SLEEP</th><td class=\"num\">-2.475</td>"))
      << thresholds;
}

}  // namespace
}  // namespace tarvona::testing
