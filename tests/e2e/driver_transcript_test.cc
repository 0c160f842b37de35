// The clock masking that the transcript comparisons rely on.
#include <gtest/gtest.h>

#include "e2e/driver_transcript.h"

namespace tarvona::testing {
namespace {

// Only a clock with a zero-padded day is masked. "Jan  2" with two blanks, the word soon and an
// elapsed line without a number are left as they are, and 12.000 keeps its fraction as N.000.
TEST(MaskTimesTest, MasksClocksAndWholeSecondsOnly) {
  EXPECT_EQ(mask_times("Analysis began Wed Jan 02 09:05:07 2002\n"
                       "Analysis ended Thu Dec 31 23:59:59 2026\n"
                       "Elapsed time 12.000 seconds\n"
                       "Analysis began soon\n"
                       "Analysis ended Wed Jan  2 09:05:07 2002\n"
                       "Elapsed time seconds\n"),
            "Analysis began <time>\n"
            "Analysis ended <time>\n"
            "Elapsed time N.000 seconds\n"
            "Analysis began soon\n"
            "Analysis ended Wed Jan  2 09:05:07 2002\n"
            "Elapsed time seconds\n");
}

TEST(MaskTimesTest, TranscriptHeadEndsAfterTheStartTime) {
  // The line after the start time, b, is cut away.
  EXPECT_EQ(transcript_head("a\nAnalysis began Wed Jan 02 09:05:07 2002\nb\n"), "a\nAnalysis began <time>\n");
  // Without a start line the whole text comes back.
  EXPECT_EQ(transcript_head("no log\n"), "no log\n");
}

}  // namespace
}  // namespace tarvona::testing
