// The man pages render cleanly with their usual sections, and the program's
// page documents every message, option, report letter and result file that
// the program's sources contain, so that a new message or file cannot go
// undocumented.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run/fatal_error.h"
#include "e2e/docs_examples.h"

namespace tarvona::testing {
namespace {

// Result of one shell command: status stays -1 when the pipe could not be opened; otherwise it
// holds what pclose returned.
struct command_result {
  int status = -1;
  std::string output;
};

// Reads the command's standard output through popen until fread returns 0; standard error is
// captured only when the command itself redirects it, as the groff check does with 2>&1.
command_result run_shell(const std::string& command) {
  command_result result;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  // A failed popen returns status -1 with empty output, so callers expecting status 0 fail instead
  // of reading a null stream.
  if (!pipe) return result;
  std::array<char, 4096> buffer;
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
    result.output.append(buffer.data(), got);
  // The pointer is released first so the deleter does not call pclose a second time; pclose gives
  // the wait status, which is 0 only for a command that exited 0.
  result.status = pclose(pipe.release());
  return result;
}

// The man page's text with the escapes it uses turned back into characters,
// so that messages can be looked up as the program prints them.
std::string man_page_text() {
  const std::string source = read_file(source_path("docs/tarvona.1"));
  std::string text;
  // A backslash that is the last character is copied as it is; every other backslash is read
  // together with the next character.
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (source[i] != '\\' || i + 1 == source.size()) {
      text += source[i];
      continue;
    }
    char next = source[i + 1];
    if (next == 'f' && i + 2 < source.size()) {
      // Here i moves to the font letter and the loop's ++i passes it, so "\fBword\fR" becomes
      // "word"; the i + 2 check keeps a trailing "\f" from reading past the end.
      i += 2;  // a font change: \fB, \fI, \fR, \fP
    } else if (next == '&') {
      ++i;
    } else if (next == '-') {
      text += '-';
      ++i;
    } else if (next == 'e') {
      text += '\\';
      ++i;
    } else {
      // An escape not listed keeps its backslash, and the next character is copied on the
      // following pass.
      text += source[i];
    }
  }
  return text;
}

// The sources of the program itself (the companions have man pages of their own).
std::string all_sources() {
  std::string text;
  // The macro is a comma-separated list of folder names under src; only the .cc files of each
  // folder are read, each followed by a newline, so the tests see one concatenated text.
  std::stringstream folders(TARVONA_PROGRAM_FOLDERS);
  for (std::string folder; std::getline(folders, folder, ',');) {
    for (const auto& entry : std::filesystem::directory_iterator(source_path("src/" + folder))) {
      if (entry.path().extension() == ".cc") text += read_file(entry.path().string()) + "\n";
    }
  }
  return text;
}

// The string literals of C++ code, escapes left as written; comments and
// character literals are skipped.
std::vector<std::string> string_literals(const std::string& code) {
  std::vector<std::string> literals;
  std::size_t i = 0;
  // Called with i on the opening quote: steps over backslash pairs so an escaped quote does not
  // end the literal, returns the body with escapes as written (`"a\"b"` gives `a\"b`) and leaves i
  // after the closing quote; an unterminated literal is cut at the end of the code.
  auto skip_quoted = [&](char quote) {
    std::size_t start = ++i;
    while (i < code.size() && code[i] != quote) i += code[i] == '\\' ? 2 : 1;
    std::string body = code.substr(start, std::min(i, code.size()) - start);
    ++i;
    return body;
  };
  while (i < code.size()) {
    // Comments are skipped as a whole, so a quote inside a comment never opens a literal.
    if (code.compare(i, 2, "//") == 0) {
      i = code.find('\n', i);
      if (i == std::string::npos) break;
    } else if (code.compare(i, 2, "/*") == 0) {
      i = code.find("*/", i);
      if (i == std::string::npos) break;
      i += 2;
    } else if (code[i] == '\'') {
      // Character literals are consumed and discarded so that '"' is not taken as the start of a
      // string.
      skip_quoted('\'');
    } else if (code[i] == '"') {
      literals.push_back(skip_quoted('"'));
    } else {
      ++i;
    }
  }
  return literals;
}

bool is_extension(const std::string& text) {
  // True only for exactly three lowercase ASCII letters: "dat" passes, "DAT" and "da" do not.
  if (text.size() != 3) return false;
  for (char c : text) {
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}

// The argument text of every call of `function` in the code.
std::vector<std::string> call_arguments(const std::string& code, const std::string& function) {
  std::vector<std::string> calls;
  // The search is textual, one hit per occurrence of function followed by "(".
  for (std::size_t at = code.find(function + "("); at != std::string::npos;
       at = code.find(function + "(", at + 1)) {
    // The returned text starts at the opening parenthesis and stops before the matching closing
    // one: `f("A (x)", n)` gives `("A (x)", n`. Parentheses inside string literals do not change
    // the depth.
    std::size_t open = at + function.size();
    int depth = 0;
    bool quoted = false;
    std::size_t i = open;
    for (; i < code.size(); ++i) {
      char c = code[i];
      if (quoted) {
        // An escaped character inside a string is passed over, so \" keeps the scanner inside the
        // literal.
        if (c == '\\')
          ++i;
        else if (c == '"')
          quoted = false;
      } else if (c == '"') {
        quoted = true;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        break;
      }
    }
    calls.push_back(code.substr(open, i - open));
  }
  return calls;
}

bool starts_with_any(const std::string& text, const std::vector<std::string>& prefixes) {
  for (const std::string& prefix : prefixes) {
    // rfind at position 0 matches only at the start, so this is a prefix test.
    if (text.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// Every man page of the source tree with the sections it must have: the
// program's page has all of the usual ones, a companion's those that a tool
// of its kind needs.
struct man_page {
  const char* path;
  std::vector<std::string> sections;
};

// Built once on first use; every test below iterates over this same table.
const std::vector<man_page>& man_pages() {
  static const std::vector<std::string> companion_sections = {
      "NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "DIAGNOSTICS", "EXAMPLES", "SEE ALSO"};
  static const std::vector<man_page> pages = {
      {"docs/tarvona.1",
       {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "EXIT STATUS", "DIAGNOSTICS", "EXAMPLES",
        "SEE ALSO"}},
      {"docs/tarvona-import.1", companion_sections},
      {"docs/tarvona-export.1", companion_sections},
      {"docs/tarvona-check.1", companion_sections},
      {"docs/tarvona-plot.1", companion_sections},
      {"docs/tarvona-efa.1", companion_sections},
      {"docs/tarvona-scales.1", companion_sections},
      {"docs/tarvona-report.1", companion_sections},
      {"docs/tarvona-moments.1", companion_sections},
  };
  return pages;
}

TEST(DocsManPageTest, EveryPageIsChecked) {
  std::set<std::string> listed;
  for (const man_page& page : man_pages()) listed.insert(page.path);
  // Only the .1 files in docs are compared against the table, so a new page that is left out of it
  // fails here instead of passing unchecked.
  for (const auto& entry : std::filesystem::directory_iterator(source_path("docs"))) {
    if (entry.path().extension() != ".1") continue;
    std::string relative = "docs/" + entry.path().filename().string();
    EXPECT_TRUE(listed.count(relative)) << relative << " is not in the table of man pages";
  }
}

TEST(DocsManPageTest, RendersWithoutWarnings) {
  // Missing groff fails the test instead of skipping it.
  ASSERT_EQ(0, run_shell("command -v groff >/dev/null 2>&1").status)
      << "groff is needed to check the man page (Debian package groff-base)";
  for (const man_page& page : man_pages()) {
    SCOPED_TRACE(page.path);
    // -ww turns on all warnings and -z discards the formatted output; with 2>&1, a page that
    // formats cleanly leaves status 0 and empty output.
    command_result lint = run_shell("groff -man -Tutf8 -ww -z '" + source_path(page.path) + "' 2>&1");
    EXPECT_EQ(0, lint.status);
    EXPECT_EQ("", lint.output);
  }
}

TEST(DocsManPageTest, HasTheUsualSections) {
  for (const man_page& page : man_pages()) {
    const std::string text = read_file(source_path(page.path));
    for (const std::string& section : page.sections) {
      // The heading must stand on its own line exactly as ".SH NAME", so a quoted form such as .SH
      // "EXIT STATUS" would not match.
      EXPECT_NE(std::string::npos, text.find("\n.SH " + section + "\n")) << page.path << ": " << section;
    }
  }
}

// Every message of the two error exits appears as it is printed (upper
// case); warnings and the standard error line appear as written.
TEST(DocsManPageTest, ListsEveryMessage) {
  const std::string code = all_sources();
  const std::string page = man_page_text();
  std::set<std::string> printed;
  const std::vector<std::string> stage_prefixes = {
      "Initialization:", "Correlation:", "Extract:", "Score:", "score:", "Print results:"};
  for (const std::string& literal : string_literals(code)) {
    // Stage messages are printed in upper case, so they are looked up upper-cased.
    if (starts_with_any(literal, stage_prefixes)) printed.insert(to_upper(literal));
    // Warnings and "tarvona: " lines are cut at their first backslash, so "Warning: x\n" is looked
    // up as "Warning: x".
    if (starts_with_any(literal, {"Warning", "tarvona: "}))
      printed.insert(literal.substr(0, literal.find('\\')));
  }
  // Every string literal in the arguments of these two calls counts as a printed message,
  // upper-cased like the stage messages.
  for (const char* exit_call : {"matrix_error", "copy_labels"}) {
    for (const std::string& arguments : call_arguments(code, exit_call)) {
      for (const std::string& literal : string_literals(arguments)) printed.insert(to_upper(literal));
    }
  }
  // A floor on the count keeps the test from passing with nothing checked when the source scan
  // finds no messages.
  ASSERT_GT(printed.size(), 40u) << "the sources' messages were not found";
  for (const std::string& message : printed) {
    std::string shown = message;
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    EXPECT_NE(std::string::npos, page.find(shown)) << "not in the man page: " << message;
  }
}

TEST(DocsManPageTest, ListsEveryResultFile) {
  const std::string code = all_sources();
  const std::string page = man_page_text();
  std::set<std::string> extensions;
  for (const std::string& literal : string_literals(code)) {
    // Literals of the form ".xyz" are taken as result-file extensions.
    if (!literal.empty() && literal[0] == '.' && is_extension(literal.substr(1)))
      extensions.insert(literal.substr(1));
  }
  // The arguments of result_file calls add extensions written without the dot.
  for (const std::string& arguments : call_arguments(code, "result_file")) {
    for (const std::string& literal : string_literals(arguments)) {
      if (is_extension(literal)) extensions.insert(literal);
    }
  }
  ASSERT_GT(extensions.size(), 20u);
  for (const std::string& extension : extensions) {
    // Each extension must have a ".B .ext" line of its own, the form the FILES entries use.
    EXPECT_NE(std::string::npos, page.find("\n.B ." + extension + "\n")) << "not in FILES: ." << extension;
  }
}

// Each option letter and each report letter has its own entry.
TEST(DocsManPageTest, ListsEveryOptionAndReportLetter) {
  const std::string code = read_file(source_path("src/driver/command_line.cc"));
  const std::string page = man_page_text();
  std::size_t options = code.find("void apply_option(");
  std::size_t letters = code.find("bool* print_flag(");
  ASSERT_NE(std::string::npos, options);
  ASSERT_NE(std::string::npos, letters);
  // Option cases lie between apply_option and print_flag, report-letter cases after print_flag;
  // this order makes the two ranges well formed.
  ASSERT_LT(options, letters);
  auto letters_between = [&](std::size_t from, std::size_t to) {
    std::set<char> found;
    const std::string label = "case '";
    // When no further label is found, find returns npos, which is never below to, so the loop
    // ends.
    for (std::size_t at = code.find(label, from); at < to; at = code.find(label, at + 1)) {
      char letter = code[at + label.size()];
      // Only labels of the exact form case 'X': with an uppercase letter are counted.
      if (letter >= 'A' && letter <= 'Z' && code.compare(at + label.size() + 1, 2, "':") == 0)
        found.insert(letter);
    }
    return found;
  };
  std::set<char> option_letters = letters_between(options, letters);
  std::set<char> report_letters = letters_between(letters, code.find("void parse_print_letters", letters));
  // Fixed counts make adding or removing an option or report letter fail here until the expected
  // numbers are updated.
  EXPECT_EQ(14u, option_letters.size());
  EXPECT_EQ(10u, report_letters.size());
  // An option's entry begins ".B -X", ".BI -X" or ".BR -X".
  for (char letter : option_letters) {
    bool found = false;
    for (const char* macro : {"\n.B -", "\n.BI -", "\n.BR -"}) {
      std::string entry = macro + std::string(1, letter);
      for (std::size_t at = page.find(entry); at != std::string::npos && !found;
           at = page.find(entry, at + 1)) {
        // The letter must be followed by a blank or a line end, so "-S" is not matched by an entry
        // for "-SX"; the end of the page counts as a line end.
        char after = at + entry.size() < page.size() ? page[at + entry.size()] : '\n';
        found = after == ' ' || after == '\n';
      }
    }
    EXPECT_TRUE(found) << "option -" << letter;
  }
  std::size_t letter_list = page.find("Report letters");
  ASSERT_NE(std::string::npos, letter_list);
  for (char letter : report_letters) {
    // Report letters are looked for only after the "Report letters" heading, each as a ".B X"
    // line.
    EXPECT_NE(std::string::npos, page.find("\n.B " + std::string(1, letter) + "\n", letter_list))
        << "report letter " << letter;
  }
}

}  // namespace
}  // namespace tarvona::testing
