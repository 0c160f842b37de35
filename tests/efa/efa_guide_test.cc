// The user's guide shows tarvona-efa's output as it is (see
// support/guide_blocks.h). To rewrite the blocks after a change:
//   TARVONA_UPDATE_DOCS=1 build/tarvona_efa_tests --gtest_filter='EfaGuide*'
#include <gtest/gtest.h>

#include "support/guide_blocks.h"

namespace tarvona::testing {
namespace {

TEST(EfaGuideTest, ShowsWhatTarvonaEfaPrints) {
  expect_guide_shows("efa", TARVONA_COMPANION_BINARY,
                     "TARVONA_UPDATE_DOCS=1 build/tarvona_efa_tests --gtest_filter='EfaGuide*'");
}

}  // namespace
}  // namespace tarvona::testing
