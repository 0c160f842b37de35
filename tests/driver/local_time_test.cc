// The clock text of the analysis log, in a fixed time zone.
#include "driver/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tarvona {
namespace {

// The fixture pins TZ to UTC so that local time prints the same text on any machine, and puts back
// any earlier TZ afterwards.
class LocalTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // getenv returns null when TZ is unset; saved_zone_ then stays empty, and TearDown unsets TZ
    // instead of restoring it.
    if (const char* zone = std::getenv("TZ")) saved_zone_ = zone;
    setenv("TZ", "UTC", 1);
    // tzset makes the C library reread TZ.
    tzset();
  }
  void TearDown() override {
    if (saved_zone_) {
      setenv("TZ", saved_zone_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> saved_zone_;
};

TEST_F(LocalTimeTest, EnglishNamesAndZeroPaddedDay) {
  const struct {
    std::time_t when;
    const char* text;
  } cases[] = {
      {1009962307, "Wed Jan 02 09:05:07 2002"},
      {0, "Thu Jan 01 00:00:00 1970"},
      {1709208009, "Thu Feb 29 12:00:09 2024"},
      {1798761599, "Thu Dec 31 23:59:59 2026"},
  };
  // The day is zero-padded ("Jan 02"), unlike the space-padded asctime layout. The cases include
  // the epoch itself and the 2024 leap day.
  for (const auto& test : cases) EXPECT_EQ(format_local_time(test.when), test.text) << test.when;
}

}  // namespace
}  // namespace tarvona
