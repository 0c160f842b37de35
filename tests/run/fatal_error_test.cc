// The two error exits throw and print nothing where they arise: a library
// caller gets the message from what(), the program prints the lines when
// it catches the exception, with the bytes it always printed.
#include "run/fatal_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "matrix/matrix.h"
#include "run/console.h"

namespace tarvona {
namespace {

// One exit to check: a name for the trace, the call that must throw, the exact text what() must
// return, and the exact bytes print_run_end must put on the console once the exception is caught.
struct exit_case {
  const char* name;
  std::function<void()> exit;
  const char* what;
  const char* printed;
};

TEST(FatalErrorTest, ExitsThrowTheirLineAndPrintItOnlyWhenAsked) {
  // The no-detail cases show the two forms differ: what() ends at the message, while the printed
  // line keeps a space before its newline, so both strings are spelled out for each case.
  const std::vector<exit_case> cases = {
      {"fatal with detail", [] { fatal_error("Print results: error in data file", "x.dat"); },
       "PRINT RESULTS: ERROR IN DATA FILE X.DAT", "\n<<**** FATAL ERROR ****>>\nPRINT RESULTS: ERROR IN DATA FILE X.DAT\n"},
      {"fatal without detail", [] { fatal_error("Initialization: no data file specified", ""); },
       "INITIALIZATION: NO DATA FILE SPECIFIED", "\n<<**** FATAL ERROR ****>>\nINITIALIZATION: NO DATA FILE SPECIFIED \n"},
      {"matrix", [] { matrix_error("singular matrix", "lu_decomp"); }, "Matrix: SINGULAR MATRIX LU_DECOMP",
       "Matrix: SINGULAR MATRIX LU_DECOMP\n"},
      {"matrix without detail", [] { matrix m(-1, 2); }, "Matrix: BAD MATRIX SIZE", "Matrix: BAD MATRIX SIZE \n"},
  };
  for (const exit_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string console_text;
    // Capturing into this local string shows both that nothing reached the console at the throw
    // and what print_run_end adds afterwards.
    con().capture(&console_text);
    try {
      c.exit();
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
      // Nothing is printed where the error arises.
      EXPECT_EQ(console_text, "");
      EXPECT_EQ(std::string(error.what()), c.what);
      // Each exit must be a run_ended, not only a runtime_error, and must carry exit code 1; the
      // ASSERT ends this case if the cast fails.
      const auto* ended = dynamic_cast<const run_ended*>(&error);
      ASSERT_NE(ended, nullptr);
      EXPECT_EQ(ended->exit_code, 1);
      print_run_end(*ended);
      EXPECT_EQ(console_text, c.printed);
    }
    // Reset before console_text goes out of scope at the end of the iteration, so the next case
    // starts a fresh capture.
    con().reset();
  }
}

TEST(FatalErrorTest, ThreadsEndingAtOnceKeepTheirOwnMessages) {
  std::vector<std::string> messages(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < messages.size(); ++t) {
    // Eight threads each throw 200 times with their own file name and keep the last message they
    // caught; a message built in storage shared between threads would show another thread's name
    // here.
    threads.emplace_back([&messages, t] {
      for (int round = 0; round < 200; ++round) {
        try {
          matrix_error("not found", "file" + std::to_string(t));
        } catch (const run_ended& ended) {
          messages[t] = ended.what();
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < messages.size(); ++t)
    EXPECT_EQ(messages[t], "Matrix: NOT FOUND FILE" + std::to_string(t));
}

}  // namespace
}  // namespace tarvona
