#include <gtest/gtest.h>

#include "period/period.h"
#include "period/period_test_util.h"

namespace period {
namespace {

// The process's zone cannot be changed from inside on Windows: this runs when
// the system's zone is Central European (under Wine, TZ=Europe/Madrid when the
// prefix's server starts), and compares its midnights with the known rules.
TEST(Period, LocalZoneKeepsCentralEuropeanMidnightsAcrossDaylightSaving) {
  if (LocalZone(test::seconds(test::Utc(2026, 7, 1))) != 7200 ||
      LocalZone(test::seconds(test::Utc(2026, 1, 1))) != 3600) {
    GTEST_SKIP() << "the local time zone is not Central European";
  }
  const char* texts[] = {"hoy", "ayer", "semana", "mes", "año", "2026-09-01", "2026-10-25", "400d"};
  const base::Time nows[] = {test::Utc(2026, 3, 30, 10), test::Utc(2026, 3, 29, 23, 30), test::Utc(2026, 10, 26, 12),
                             test::Utc(2026, 10, 25, 0, 30)};
  for (base::Time now : nows) {
    for (const char* text : texts) {
      auto local = Parse(text, now);
      auto rules = Parse(text, now, test::Madrid);
      ASSERT_TRUE(local.has_value() && rules.has_value()) << text;
      EXPECT_EQ(local->After, rules->After) << text;
      EXPECT_EQ(local->Before, rules->Before) << text;
      EXPECT_EQ(local->Label, rules->Label) << text;
    }
  }
}

}  // namespace
}  // namespace period
