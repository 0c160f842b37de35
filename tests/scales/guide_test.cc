// The user's guide shows tarvona-scales's output as it is (see
// support/guide_blocks.h): each block is run again on the bundled survey, its
// keys file and (for --from run) the rotated pattern of a tarvona run. To
// rewrite the blocks after a change:
//   TARVONA_UPDATE_DOCS=1 build/tarvona_scales_tests --gtest_filter='Guide*'
#include <gtest/gtest.h>

#include "support/guide_blocks.h"

namespace tarvona::testing {
namespace {

TEST(GuideTest, ShowsWhatTarvonaScalesPrints) {
  expect_guide_shows("scales", TARVONA_COMPANION_BINARY,
                     "TARVONA_UPDATE_DOCS=1 build/tarvona_scales_tests --gtest_filter='Guide*'",
                     [](const temp_dir& dir) {
                       dir.write("survey.keys",
                                 read_file(std::string(TARVONA_SOURCE_DIR) + "/examples/survey.keys"));
                       ASSERT_EQ(0, run_tarvona_binary(dir, {"survey", "-R"}).exit_code);
                     });
}

}  // namespace
}  // namespace tarvona::testing
