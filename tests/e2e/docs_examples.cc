/*
 * Regenerates the sample output in documentation from real runs. find_example_blocks locates
 * marker pairs in a Markdown or roff document and reads each opening marker's attributes.
 * regenerate_document then fetches each block's run through example_runs::get, which runs the
 * binary once per distinct argument string in a temp directory seeded with the example .dat files.
 * select_part picks the wanted part of the transcript or a written file, cut_lines trims it, and
 * render_block escapes it for the format. The text outside the blocks and the markers themselves
 * are copied unchanged. Any problem throws std::runtime_error naming the marker line.
 */
#include "e2e/docs_examples.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace tarvona::testing {

namespace {

struct marker_syntax {
  std::string open;       ///< text that begins an opening marker line
  std::string open_tail;  ///< text that ends it
  std::string close;      ///< the whole closing marker line
  std::string comment;    ///< text that begins any comment line
};

marker_syntax syntax_of(doc_format format) {
  // Markdown markers are HTML comments. Roff markers are .\" comment lines, which have no closing
  // tail, so no tail is checked for them.
  if (format == doc_format::markdown) return {"<!-- example:", "-->", "<!-- end example -->", "<!--"};
  return {".\\\" example:", "", ".\\\" end example", ".\\\""};
}

[[noreturn]] void fail(const std::string& marker, const std::string& problem) {
  throw std::runtime_error("example block " + marker + ": " + problem);
}

// The whole text must be a non-negative integer. "3x" parses only 1 of 2 chars and "-1" is
// negative, so both give "not a count". Text that stoi rejects outright, such as "", gives "not a
// number".
int to_count(const std::string& marker, const std::string& text) {
  std::size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    fail(marker, "not a number: " + text);
  }
  if (used != text.size() || value < 0) fail(marker, "not a count: " + text);
  return value;
}

// Reads key="value" pairs into the block.
void read_attributes(example_block& block, const std::string& text) {
  // Each pass skips blanks, takes the key up to =" and the value up to the next quote, so values
  // cannot contain quotes. A repeated key keeps its last value. For example, ` run="survey -S"
  // lines="5"` sets run to "survey -S" and first_lines to 5.
  std::size_t at = 0;
  while (true) {
    at = text.find_first_not_of(' ', at);
    if (at == std::string::npos) break;
    std::size_t equals = text.find("=\"", at);
    if (equals == std::string::npos) fail(block.marker, "expected key=\"value\"");
    std::size_t quote = text.find('"', equals + 2);
    if (quote == std::string::npos) fail(block.marker, "unterminated value");
    std::string key = text.substr(at, equals - at);
    std::string value = text.substr(equals + 2, quote - equals - 2);
    if (key == "run") {
      block.run = value;
    } else if (key == "exit") {
      block.exit_code = to_count(block.marker, value);
    } else if (key == "show") {
      block.show = value;
    } else if (key == "lines") {
      block.first_lines = to_count(block.marker, value);
    } else if (key == "last") {
      block.last_lines = to_count(block.marker, value);
    } else {
      fail(block.marker, "unknown attribute " + key);
    }
    at = quote + 1;
  }
  // run is the only required attribute; the others keep the block's defaults.
  if (block.run.empty()) fail(block.marker, "no run attribute");
}

std::vector<std::string> split_arguments(const std::string& arguments) {
  // Splits on whitespace only, with no quoting, so an argument cannot contain a blank.
  std::istringstream words(arguments);
  std::vector<std::string> list;
  for (std::string word; words >> word;) list.push_back(word);
  return list;
}

void copy_data_sets(const temp_dir& dir, const std::string& folder) {
  // Copies only the .dat files of the source folder into the run directory, under their own names.
  for (const auto& entry : std::filesystem::directory_iterator(source_path(folder))) {
    if (entry.path().extension() == ".dat") {
      dir.write(entry.path().filename().string(), read_file(entry.path().string()));
    }
  }
}

// Offsets of the lines of a text: line i runs from starts[i] to starts[i + 1].
std::vector<std::size_t> line_starts(const std::string& text) {
  // The loop adds a start only when a newline is followed by more text, so a final newline adds no
  // empty line. "a\nb\n" gives {0, 2, 4}, which is two lines. Empty text gives {0, 0}, which is
  // one empty line.
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && i + 1 < text.size()) starts.push_back(i + 1);
  }
  starts.push_back(text.size());
  return starts;
}

std::string line_at(const std::string& text, const std::vector<std::size_t>& starts, std::size_t i) {
  // The slice includes the line's newline, when it has one, which is dropped here.
  std::string line = text.substr(starts[i], starts[i + 1] - starts[i]);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

// Every title the report prints above a table or the scree plot.
const std::vector<std::string>& report_titles() {
  // Must list every title that heads a report section: select_part ends a section at the next line
  // equal to one of these.
  static const std::vector<std::string> titles = {
      "Raw Data Matrix",
      "Variable Means",
      "Unadjusted Standard Deviations",
      "Correlation Matrix",
      "Image Covariance Matrix",
      "Initial Communality Estimates",
      "Initial Eigenvalues",
      "Final Communality Estimates",
      "Unrotated Solution: Scree Plot",
      "Unrotated Solution: Eigenvalues",
      "Unrotated Solution: Factor Pattern",
      "Rotated Solution: Percentage Communalities",
      "Rotated Solution: Percentages of Variance Accounted For",
      "Rotated Solution: Factor Pattern",
      "Unrotated Scoring Weights",
      "Rotated Scoring Weights",
      "Unrotated Factor Scores",
      "Rotated Factor Scores",
      "Classification Results",
  };
  return titles;
}

bool is_title(const std::string& line) {
  for (const std::string& title : report_titles()) {
    if (line == title) return true;
  }
  return false;
}

// A section begins with the empty line before its title and, when the title
// opens a page, with that page's header.
std::size_t section_start(const std::string& text, const std::vector<std::size_t>& starts,
                          std::size_t title) {
  // Moves back over one empty line. If that line is preceded by a line of 78 dashes and, before
  // that, a line starting with a form feed, it moves back over those two page-header lines as
  // well. For "\fheader", dashes, "", "Correlation Matrix", the section starts at the form-feed
  // line.
  std::size_t first = title;
  if (first > 0 && line_at(text, starts, first - 1).empty()) --first;
  if (first >= 2 && line_at(text, starts, first - 1) == std::string(78, '-') &&
      line_at(text, starts, first - 2).rfind('\f', 0) == 0) {
    first -= 2;
  }
  return first;
}

excerpt whole_range(const std::string& text, std::size_t begin, std::size_t end) {
  // Keeps the begin and end offsets in the transcript alongside the text.
  return {text.substr(begin, end - begin), begin, end};
}

// The end of the log: just after the "Elapsed time" line, or the end of a
// run that failed before it.
std::size_t log_end(const std::string& text) {
  // The search includes the newline before "Elapsed time", so only a line that starts with it
  // counts. The end falls after that line's newline, or at the end of the text when there is none.
  std::size_t elapsed = text.find("\nElapsed time ");
  if (elapsed == std::string::npos) return text.size();
  std::size_t line_end = text.find('\n', elapsed + 1);
  return line_end == std::string::npos ? text.size() : line_end + 1;
}

std::string without_carriage_returns(const std::string& text) {
  std::string out;
  for (char c : text) {
    // Drops every carriage return, so a file written with CRLF renders as plain lines.
    if (c != '\r') out += c;
  }
  return out;
}

std::string roff_line(const std::string& line) {
  std::string out;
  // A roff line starting with '.' or '\'' would be read as a request, so it gets the zero-width
  // escape \&. Each backslash becomes \e so that it prints as a backslash. For example, ".5 load"
  // becomes "\&.5 load".
  if (!line.empty() && (line[0] == '.' || line[0] == '\'')) out = "\\&";
  for (char c : line) {
    if (c == '\\') {
      out += "\\e";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string source_path(const std::string& relative) {
  return std::string(TARVONA_SOURCE_DIR) + "/" + relative;
}

// Scans the document one line at a time. A block's begin is the start of the line after its
// opening marker, and its end is the start of its closing line. The closing line must be followed
// by a newline to be found. A stray closing line, or a comment line mentioning "example" that is
// not an opening marker, is an error.
std::vector<example_block> find_example_blocks(const std::string& document, doc_format format) {
  const marker_syntax syntax = syntax_of(format);
  std::vector<example_block> blocks;
  std::size_t at = 0;
  while (at < document.size()) {
    std::size_t line_end = document.find('\n', at);
    if (line_end == std::string::npos) line_end = document.size();
    std::string line = document.substr(at, line_end - at);
    std::size_t next = line_end + 1;
    if (line.rfind(syntax.open, 0) == 0) {
      example_block block;
      block.marker = line;
      std::string attributes = line.substr(syntax.open.size());
      if (!syntax.open_tail.empty()) {
        // The tail is searched from the right, so attribute values may contain "-->" as long as
        // the marker ends with it.
        std::size_t tail = attributes.rfind(syntax.open_tail);
        if (tail == std::string::npos) fail(line, "marker not closed");
        attributes.erase(tail);
      }
      read_attributes(block, attributes);
      block.begin = std::min(next, document.size());
      // The search starts at begin - 1, the newline that ends the marker line, so a closing line
      // directly after the marker gives an empty block.
      std::size_t close = document.find("\n" + syntax.close + "\n", block.begin - 1);
      if (close == std::string::npos) fail(line, "no closing marker");
      block.end = close + 1;
      blocks.push_back(block);
      // Scanning resumes at the line after the closing marker, so closing lines that belong to
      // blocks never reach the stray-close check.
      next = block.end + syntax.close.size() + 1;
    } else if (line == syntax.close) {
      fail(line, "closing marker without an opening one");
    } else if (line.rfind(syntax.comment, 0) == 0 && line.find("example") != std::string::npos) {
      fail(line, "not a marker: write \"" + syntax.open + " run=...\" or \"" + syntax.close + "\"");
    }
    at = next;
  }
  return blocks;
}

const example_run& example_runs::get(const std::string& arguments) {
  // Runs are cached by their exact argument string, so blocks sharing a run reuse one transcript.
  // Each run is held by a unique_ptr, so the returned reference stays valid while the cache grows.
  std::unique_ptr<example_run>& slot = runs_[arguments];
  if (!slot) {
    auto run = std::make_unique<example_run>();
    // Files from docs/examples are written after those from examples.
    copy_data_sets(run->dir, "examples");
    copy_data_sets(run->dir, "docs/examples");
    run_result result = run_tarvona_binary(run->dir, split_arguments(arguments));
    run->exit_code = result.exit_code;
    // The transcript is passed through mask_times before it is stored.
    run->transcript = mask_times(result.output);
    slot = std::move(run);
  }
  return *slot;
}

excerpt select_part(const example_run& run, const std::string& show) {
  const std::string& text = run.transcript;
  // "all" is the whole transcript, "head" runs up to the end of the log, and "log" runs from the
  // "Analysis Log" line, or the start, to the end of the log.
  if (show == "all") return whole_range(text, 0, text.size());
  if (show == "head") return whole_range(text, 0, log_end(text));
  if (show == "log") {
    std::size_t begin = text.find("Analysis Log\n");
    if (begin == std::string::npos) begin = 0;
    return whole_range(text, begin, log_end(text));
  }
  if (show.rfind("file:", 0) == 0) {
    std::string name = show.substr(5);
    if (!run.dir.exists(name)) throw std::runtime_error("the run left no file " + name);
    // A file the run left has its carriage returns stripped and offsets 0, 0, since it is not part
    // of the transcript.
    return {without_carriage_returns(run.dir.read(name)), 0, 0};
  }
  if (show.rfind("section:", 0) == 0) {
    std::string title = show.substr(8);
    std::vector<std::size_t> starts = line_starts(text);
    std::size_t lines = starts.size() - 1;
    std::size_t report = 0;
    while (report < lines && starts[report] < log_end(text)) ++report;
    for (std::size_t i = report; i < lines; ++i) {
      if (line_at(text, starts, i) != title) continue;
      std::size_t last = i + 1;
      while (last < lines && !is_title(line_at(text, starts, last))) ++last;
      // The section ends where the next titled section starts, so that title's empty line and page
      // header go with it. Without a later title, the section runs to the last line.
      std::size_t end = last < lines ? section_start(text, starts, last) : lines;
      return whole_range(text, starts[section_start(text, starts, i)], starts[end]);
    }
    throw std::runtime_error("the report has no section " + title);
  }
  throw std::runtime_error("unknown show value " + show);
}

std::string cut_lines(const std::string& text, int first_lines, int last_lines) {
  if (first_lines == 0 && last_lines == 0) return text;
  std::vector<std::size_t> starts = line_starts(text);
  std::size_t lines = starts.size() - 1;
  std::size_t head = static_cast<std::size_t>(first_lines);
  std::size_t tail = static_cast<std::size_t>(last_lines);
  if (head + tail >= lines) return text;
  std::string out = text.substr(0, starts[head]);
  out += "...\n";
  out += text.substr(starts[lines - tail]);
  return out;
}

std::string render_block(const std::string& text, doc_format format) {
  std::string shown;
  for (char c : text) {
    // Form feeds are shown as ^L so that they stay visible in the document.
    if (c == '\f') {
      shown += "^L";
    } else {
      shown += c;
    }
  }
  // A final newline is ensured so that the closing fence or closing marker stays on its own line.
  if (!shown.empty() && shown.back() != '\n') shown += '\n';
  if (format == doc_format::markdown) return "```text\n" + shown + "```\n";
  std::string out;
  std::istringstream lines(shown);
  // In roff, every line is escaped separately, since a request is recognized only at the start of
  // a line.
  for (std::string line; std::getline(lines, line);) out += roff_line(line) + "\n";
  return out;
}

std::string regenerate_document(const std::string& document, doc_format format, example_runs& runs) {
  std::string out;
  std::size_t copied = 0;
  for (const example_block& block : find_example_blocks(document, format)) {
    const example_run& run = runs.get(block.run);
    // A run whose exit code differs from the block's expected one stops regeneration, with the
    // whole transcript in the message.
    if (run.exit_code != block.exit_code) {
      fail(block.marker,
           "the run ended with exit code " + std::to_string(run.exit_code) + ":\n" + run.transcript);
    }
    excerpt part = select_part(run, block.show);
    // Copies the text from after the previous block's body up to this block's begin, opening
    // marker included. The old body is skipped, and the closing marker is copied with the next
    // stretch.
    out += document.substr(copied, block.begin - copied);
    out += render_block(cut_lines(part.text, block.first_lines, block.last_lines), format);
    copied = block.end;
  }
  out += document.substr(copied);
  return out;
}

}  // namespace tarvona::testing
