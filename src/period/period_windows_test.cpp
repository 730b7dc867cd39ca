#include <gtest/gtest.h>

#include "period/period.h"
#include "period/zones_test.h"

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
  test::ExpectLocalZoneFollowsMadrid();
}

}  // namespace
}  // namespace period
