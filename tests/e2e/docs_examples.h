// Example blocks of the user's guide and the man page. Each block is the
// program's own output, pasted between two marker comments that say which
// run made it and which part of it is shown; the tests run the program again
// and compare, or rewrite the blocks when asked to (TARVONA_UPDATE_DOCS=1).
//
// Marker, in Markdown:  <!-- example: run="survey -S" show="head" -->
//                       ...generated text...
//                       <!-- end example -->
// and in the man page:  .\" example: run="nosuch" exit="1"
//                       ...generated text...
//                       .\" end example
//
// Attributes: run (the arguments, blank-separated; required), exit (the exit
// code the run must end with, default 0), show (see example_part), lines
// (show only the first N lines), last (show only the last N lines). Lines
// left out are shown as one line "...".
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace tarvona::testing {

enum class doc_format { markdown, roff };

/// One example block of a document.
struct example_block {
  std::string marker;  ///< the opening marker line, for messages
  std::string run;     ///< arguments of the run, blank-separated
  int exit_code = 0;   ///< the exit code the run must end with
  std::string show = "all";
  int first_lines = 0;    ///< 0: no cut at the start
  int last_lines = 0;     ///< 0: no cut at the end
  std::size_t begin = 0;  ///< offset of the generated text in the document
  std::size_t end = 0;    ///< offset of the closing marker line
};

/// The example blocks of a document in document order; a malformed marker
/// throws std::runtime_error naming it.
std::vector<example_block> find_example_blocks(const std::string& document, doc_format format);

/// A run of the program on the bundled example data (examples/*.dat and
/// docs/examples/*.dat copied into a fresh directory).
struct example_run {
  temp_dir dir;
  int exit_code = -1;
  std::string transcript;  ///< standard output with the clock masked
};

/// Runs every distinct argument list once and keeps the results.
class example_runs {
 public:
  const example_run& get(const std::string& arguments);

 private:
  std::map<std::string, std::unique_ptr<example_run>> runs_;
};

/// A part of a run's output, with its position in the transcript when it is
/// taken from the transcript.
struct excerpt {
  std::string text;
  std::size_t begin = 0;
  std::size_t end = 0;
};

/// The part of a run that `show` names:
///   all           the whole console transcript;
///   head          the transcript up to the "Elapsed time" line (banner,
///                 parameters and log), or all of it when the run failed;
///   log           from "Analysis Log" to that same end;
///   section:TITLE one report section: its title, its table, and the page
///                 header and empty line in front of the title;
///   file:NAME     a file the run left, with CR LF line ends shown as LF.
/// Throws std::runtime_error when the part is not in the output.
excerpt select_part(const example_run& run, const std::string& show);

/// The excerpt cut to the block's first and last lines.
std::string cut_lines(const std::string& text, int first_lines, int last_lines);

/// The text as it stands between the markers: a fenced block in Markdown,
/// escaped no-fill lines in roff. A form feed is shown as ^L.
std::string render_block(const std::string& text, doc_format format);

/// The document with every block regenerated.
std::string regenerate_document(const std::string& document, doc_format format, example_runs& runs);

/// Path of a file of the source tree.
std::string source_path(const std::string& relative);

}  // namespace tarvona::testing
