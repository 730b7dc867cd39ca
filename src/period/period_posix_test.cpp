#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "period/period.h"
#include "period/zones_test.h"

namespace period {
namespace {

// Sets TZ for the test and restores the previous zone afterwards.
class LocalTimeZone {
 public:
  explicit LocalTimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~LocalTimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

// The real zone database agrees with the rules the other tests assume.
TEST(Period, LocalZoneKeepsMadridMidnightsAcrossDaylightSaving) {
  LocalTimeZone tz("Europe/Madrid");
  if (LocalZone(test::seconds(test::Utc(2026, 7, 1))) != 7200) GTEST_SKIP() << "no zone data for Europe/Madrid";
  test::ExpectLocalZoneFollowsMadrid();
}

// Sao Paulo moved its clocks from 00:00 to 01:00 on 2018-11-04.
TEST(Period, LocalZoneDayWithoutMidnight) {
  LocalTimeZone tz("America/Sao_Paulo");
  if (LocalZone(test::seconds(test::Utc(2018, 12, 1))) != -7200) GTEST_SKIP() << "no zone data for Sao Paulo";
  auto r = Parse("hoy", test::Utc(2018, 11, 4, 15));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->After, test::Utc(2018, 11, 4, 3));  // 01:00 local, UTC-2
}

}  // namespace
}  // namespace period
