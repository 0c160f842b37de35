// The user's guide shows tarvona-check's output as it is (see
// support/guide_blocks.h). To rewrite the blocks after a change:
//   TARVONA_UPDATE_DOCS=1 build/tarvona_check_tests --gtest_filter='Guide*'
#include <gtest/gtest.h>

#include "support/guide_blocks.h"

namespace tarvona::testing {
namespace {

TEST(GuideTest, ShowsWhatTarvonaCheckPrints) {
  expect_guide_shows("check", TARVONA_COMPANION_BINARY,
                     "TARVONA_UPDATE_DOCS=1 build/tarvona_check_tests --gtest_filter='Guide*'");
}

}  // namespace
}  // namespace tarvona::testing
