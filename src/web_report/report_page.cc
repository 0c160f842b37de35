/*
 * Assembles the whole HTML page from the data set's files. It makes sure at least one input exists
 * and runs the checks when the data file is there. It then collects the check, run, efa, scales
 * and method sections in that order and writes the head, header, contents, numbered sections and
 * footer around them. The section list is built once and read twice, by `contents` and by the
 * numbering loop, so contents entries and section numbers follow the same order. Titles are
 * escaped here; section bodies are taken as HTML.
 */
#include "web_report/report_page.h"

#include <filesystem>
#include <optional>

#include "check/check_analysis.h"
#include "run/data_set_name.h"
#include "web_report/check_sections.h"
#include "web_report/efa_section.h"
#include "web_report/efa_solution.h"
#include "web_report/html_text.h"
#include "web_report/page_style.h"
#include "web_report/report_error.h"
#include "web_report/run_section.h"
#include "web_report/scales_results.h"
#include "web_report/scales_section.h"

namespace tarvona::web_report {

namespace {

// An error while looking counts as the file not existing.
bool exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

std::string contents(const std::vector<page_section>& sections) {
  // The ordered list numbers its entries 1, 2, ... like the headings, and each entry links to its
  // section's id.
  std::string out = "<nav class=\"contents\" aria-labelledby=\"contents\">\n<h2 id=\"contents\">Contents</h2>\n<ol>\n";
  for (const page_section& section : sections)
    out += "<li><a href=\"#" + section.id + "\">" + escape_html(section.title) + "</a></li>\n";
  return out + "</ol>\n</nav>\n";
}

// How the page was made: the commands of the whole workflow, for a reader
// who wants to make it again.
page_section method_section(const report_options& options, const std::string& base) {
  const std::string& d = options.dataset;
  std::string html = paragraph(
      "Every number and figure on this page comes from the files that the Tarvona tools left for " +
      code(base) + " in one directory. These commands make them, and this page:");
  // The command block is escaped once as a whole, so a data set name with < or & shows as typed.
  html += "<pre><code>" + escape_html("tarvona-check " + d + "\n" + "tarvona " + d + " -S\n" + "tarvona-efa " + d +
                                      "\n" + "tarvona-scales " + d + " --from efa\n" + "tarvona-plot " + d + "\n" +
                                      "tarvona-report " + d) +
          "</code></pre>\n";
  return {"method", "How this page was made", html};
}

}  // namespace

std::string report_page(const report_options& options) {
  const std::string base = data_set_base_name(options.dataset);
  const std::string data_file = base + ".dat";

  check_options check;
  check.data_set = options.dataset;
  check.iterations = options.iterations;
  check.seed = options.seed;
  check.threads = options.threads;
  const std::string efa_file = efa_file_name(base);
  const std::string scales_file = scales_file_name(base);
  // A Q-type run's files are named qdata.* rather than after the data set.
  const std::string run_prefix = options.q_type ? std::string("qdata") : base;
  // Only when none of these five files exists is there nothing to report; otherwise the page is
  // built from whatever is there.
  if (!exists(data_file) && !exists(run_prefix + ".cev") && !exists(run_prefix + ".uev") && !exists(efa_file) &&
      !exists(scales_file)) {
    throw report_error{"found nothing of " + base + " to report (" + data_file + ", " + run_prefix + ".cev, " +
                       efa_file + " and " + scales_file + " are missing)"};
  }
  std::optional<check_results> checked;
  // The checks run only when the data file exists; otherwise check_sections gets an empty
  // optional.
  if (exists(data_file)) checked = run_check(check);

  std::vector<page_section> sections = check_sections(checked, check, data_file);
  run_section_input run{options.dataset, options.q_type, options.cut, run_figures(options.dataset, options.q_type)};
  sections.push_back(run_section(run));
  sections.push_back(efa_section(read_efa_solution(efa_file), base, options.dataset, efa_file, options.cut));
  sections.push_back(scales_section(read_scales_results(scales_file), options.dataset, scales_file));
  sections.push_back(method_section(options, base));

  const std::string title = base + ": factor analysis";
  std::string lead = "The analysis of the data set " + code(base);
  // The counts of observations and variables appear only when the checks ran.
  if (checked) {
    lead += ": " + grouped_integer(checked->data.observations) + " observations of " +
            grouped_integer(checked->data.variables) + " variables";
  }
  lead += ".";

  std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                     "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                     "<meta name=\"generator\" content=\"tarvona-report (Tarvona) " TARVONA_VERSION "\">\n"
                     "<title>" + escape_html(title) + "</title>\n<style>\n" + std::string(page_style()) +
                     "</style>\n</head>\n<body>\n<div class=\"page\">\n<header class=\"title\">\n<h1>" +
                     escape_html(title) + "</h1>\n<p class=\"lead\">" + lead + "</p>\n</header>\n";
  page += contents(sections);
  page += "<main>\n";
  // Numbers run from 1 in list order, so they match the contents list.
  int number = 0;
  for (const page_section& section : sections) {
    ++number;
    // The heading gets the id ID-heading so the section can name it through aria-labelledby, while
    // the contents links point at the section's own id.
    page += "<section id=\"" + section.id + "\" aria-labelledby=\"" + section.id + "-heading\">\n<h2 id=\"" +
            section.id + "-heading\">" + std::to_string(number) + ". " + escape_html(section.title) + "</h2>\n" +
            section.html + "</section>\n";
  }
  page += "</main>\n<footer>\n<p>Made by tarvona-report (Tarvona) " TARVONA_VERSION;
  // The date is written only when --date set it, and it is escaped as text.
  if (!options.date.empty()) page += " on " + escape_html(options.date);
  page += " from the files of " + code(base) + ". The page needs no network and no script.</p>\n</footer>\n";
  page += "</div>\n</body>\n</html>\n";
  return page;
}

}  // namespace tarvona::web_report
