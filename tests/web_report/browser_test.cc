// The page in a real browser: Debian's headless Chromium opens it from a
// file, at the width of a phone (390 px) and of a laptop (1280 px), through
// the DevTools protocol (page_in_browser.py), and prints it. On the survey
// with every companion's file and on a run of 50 variables: no request
// beyond the file, no console message, no page wider than its viewport,
// every figure drawn at a size, headings in order, ink where the title and
// the figures are, and a print of more than one page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>

#include "figure/png_probe.h"
#include "web_report/report_fixture.h"

namespace tarvona::testing {
namespace {

using nlohmann::json;

std::string chromium() {
  for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-headless-shell"}) {
    if (std::filesystem::exists(candidate)) return candidate;
  }
  return {};
}

json open_in_browser(const temp_dir& dir, const std::string& page) {
  const std::string browser = chromium();
  if (browser.empty()) {
    ADD_FAILURE() << "Chromium is needed for the browser tests (Debian package chromium)";
    return json();
  }
  const run_result run =
      run_binary("/usr/bin/python3", dir,
                 {std::string(TARVONA_SOURCE_DIR) + "/tests/web_report/page_in_browser.py", browser,
                  dir.file(page), dir.path(), "390", "1280"});
  EXPECT_EQ(0, run.exit_code) << run.errors;
  return json::parse(run.output, nullptr, false);
}

// A data set of 600 observations of 50 variables that follow 5 factors,
// 10 variables each, drawn from a fixed seed.
std::string fifty_variables() {
  std::mt19937_64 random(50);
  std::normal_distribution<double> normal;
  std::string text = "600 50\n";
  for (int j = 0; j < 50; ++j) text += "V" + std::to_string(j + 1) + " ";
  text += "\n";
  for (int i = 0; i < 600; ++i) {
    double factors[5];
    for (double& f : factors) f = normal(random);
    text += "R" + std::to_string(i + 1);
    for (int j = 0; j < 50; ++j) {
      const double value = 0.7 * factors[j / 10] + std::sqrt(1 - 0.49) * normal(random);
      char number[32];
      std::snprintf(number, sizeof number, " %.4f", value);
      text += number;
    }
    text += "\n";
  }
  return text;
}

// The companions' documents for a run of 50 variables, made from its
// rotated pattern: what matters here is their size, not their numbers.
void add_fifty_variable_documents(const temp_dir& dir) {
  json efa = json::parse(source_file("tests/data/web_report_survey.efa.json"));
  std::vector<std::string> names;
  json loadings = json::array();
  for (int j = 0; j < 50; ++j) {
    names.push_back("V" + std::to_string(j + 1));
    json row = json::array();
    for (int k = 0; k < 5; ++k) row.push_back(k == j / 10 ? 0.7 : 0.02 * (k - 2));
    loadings.push_back(row);
  }
  json phi = json::array();
  for (int j = 0; j < 5; ++j) {
    json row = json::array();
    for (int k = 0; k < 5; ++k) row.push_back(j == k ? 1.0 : 0.1);
    phi.push_back(row);
  }
  efa["factors"] = 5;
  efa["observations"] = 600;
  efa["variables"] = names;
  efa["loadings"] = efa["unrotated_loadings"] = efa["structure"] = loadings;
  efa["phi"] = phi;
  efa["communalities"] = efa["uniquenesses"] = efa["complexity"] = std::vector<double>(50, 0.5);
  efa["ss_loadings"] = std::vector<double>(5, 4.9);
  dir.write("BIG.efa.json", efa.dump());

  json scales = json::parse(source_file("tests/data/web_report_survey.scales.json"));
  json list = json::array();
  for (int k = 0; k < 5; ++k) {
    json scale = scales["scales"][0];
    scale["name"] = "MR" + std::to_string(k + 1);
    scale["items"] = std::vector<std::string>(names.begin() + 10 * k, names.begin() + 10 * k + 10);
    scale["reversed"] = std::vector<bool>(10, false);
    json items = json::array();
    for (int j = 0; j < 10; ++j) {
      json item = scale["item_stats"][0];
      item["item"] = names[static_cast<std::size_t>(10 * k + j)];
      items.push_back(item);
    }
    scale["item_stats"] = items;
    list.push_back(scale);
  }
  scales["scales"] = list;
  dir.write("BIG.scales.json", scales.dump());
}

void expect_readable(const temp_dir& dir, const json& report, std::size_t figures) {
  ASSERT_TRUE(report.is_object()) << "the browser gave no report";
  for (const json& request : report["requests"]) {
    EXPECT_EQ(0u, request.get<std::string>().rfind("file://" + dir.path() + "/", 0)) << request;
  }
  EXPECT_TRUE(report["console"].empty()) << report["console"];
  EXPECT_TRUE(report["errors"].empty()) << report["errors"];

  for (const int width : {390, 1280}) {
    SCOPED_TRACE(width);
    const json& view = report["views"][std::to_string(width)];
    EXPECT_EQ(width, view["viewport"].get<int>());
    EXPECT_LE(view["document_width"].get<int>(), width);
    EXPECT_LE(view["body_width"].get<int>(), width);
    for (const json& table : view["tables"]) EXPECT_LE(table["right"].get<double>(), width);

    const std::vector<std::string> headings = view["headings"];
    ASSERT_FALSE(headings.empty());
    EXPECT_EQ("h1", headings[0]);
    for (std::size_t k = 1; k < headings.size(); ++k)
      EXPECT_LE(headings[k][1] - headings[k - 1][1], 1) << "a level skipped at heading " << k;

    // Every figure is drawn at a size, has a title, and shows ink in the
    // screenshot where it stands; so does the page's title.
    ASSERT_EQ(figures, view["figures"].size());
    const png_probe shot(dir.file("shot-" + std::to_string(width) + ".png"));
    ASSERT_TRUE(shot.ok());
    EXPECT_EQ(width, shot.width());
    auto inked = [&](const json& box) {
      const int x0 = static_cast<int>(box["x"].get<double>());
      const int y0 = static_cast<int>(box["y"].get<double>());
      const int x1 = std::min(shot.width(), static_cast<int>(x0 + box["width"].get<double>()));
      const int y1 = std::min(shot.height(), static_cast<int>(y0 + box["height"].get<double>()));
      const long area = static_cast<long>(x1 - x0) * (y1 - y0);
      return area > 0 ? static_cast<double>(shot.inked_pixels(x0, y0, x1, y1)) / area : 0.0;
    };
    for (const json& figure : view["figures"]) {
      SCOPED_TRACE(figure["id"].get<std::string>());
      EXPECT_GT(figure["width"].get<double>(), 200.0);
      EXPECT_GT(figure["height"].get<double>(), 150.0);
      EXPECT_LE(figure["x"].get<double>() + figure["width"].get<double>(), width);
      EXPECT_FALSE(figure["title"].get<std::string>().empty());
      EXPECT_GT(inked(figure), 0.02);
    }
    EXPECT_GT(inked(view["title"]), 0.05);
  }

  const std::string pdf = read_file(dir.file("page.pdf"));
  const std::vector<std::string> counts = values_after(pdf, "/Count ", '\n');
  ASSERT_FALSE(counts.empty()) << "no PDF";
  EXPECT_GE(std::stoi(counts.back()), 2);
}

TEST(ReportBrowserTest, SurveyWithEveryCompanion) {
  temp_dir dir;
  run_survey(dir);
  add_companion_files(dir);
  ASSERT_EQ(0, run_report(dir, {"survey"}).exit_code);
  expect_readable(dir, open_in_browser(dir, "SURVEY.html"), 11);
}

TEST(ReportBrowserTest, FiftyVariables) {
  temp_dir dir;
  dir.write("BIG.dat", fifty_variables());
  const run_result run = run_tarvona_binary(dir, {"big", "-S"});
  ASSERT_EQ(0, run.exit_code) << run.output;
  add_fifty_variable_documents(dir);
  const run_result report = run_report(dir, {"big"});
  ASSERT_EQ(0, report.exit_code) << report.errors;
  const std::string page = dir.read("BIG.html");
  EXPECT_LT(page.size(), 2u * 1024 * 1024);
  EXPECT_NE(std::string::npos, page.find("<dt>Factors retained</dt><dd>5</dd>"));
  expect_readable(dir, open_in_browser(dir, "BIG.html"), 11);
}

}  // namespace
}  // namespace tarvona::testing
