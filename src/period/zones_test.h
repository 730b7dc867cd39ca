// Time zones with known rules for the period tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "base/time.h"
#include "period/period.h"

namespace period::test {

inline base::Time Utc(int y, unsigned m, unsigned d, int h = 0, int min = 0) {
  using namespace std::chrono;
  const sys_days day{year(y) / month(m) / std::chrono::day(d)};
  return base::Time(day + hours(h) + minutes(min));
}

inline std::int64_t seconds(base::Time t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// Central European time: UTC+1, UTC+2 from the last Sunday of March to the
// last Sunday of October, switching at 01:00 UTC.
inline std::int64_t Madrid(std::int64_t utc) {
  using namespace std::chrono;
  const sys_seconds t{std::chrono::seconds(utc)};
  const year y = year_month_day(floor<days>(t)).year();
  const sys_seconds start = sys_days(y / March / Sunday[last]) + hours(1);
  const sys_seconds end = sys_days(y / October / Sunday[last]) + hours(1);
  return (t >= start && t < end) ? 7200 : 3600;
}

// UTC-3, then UTC-2 from 2026-11-01 00:00 local: that day has no midnight.
inline std::int64_t SkipsMidnight(std::int64_t utc) { return utc >= seconds(Utc(2026, 11, 1, 3)) ? -7200 : -10800; }

// UTC-2, then UTC-3 from 2026-11-01 01:00 local: that day's midnight comes twice.
inline std::int64_t RepeatsMidnight(std::int64_t utc) { return utc >= seconds(Utc(2026, 11, 1, 3)) ? -10800 : -7200; }

// Parses a set of periods, at moments around both clock changes of 2026, in
// the process's zone and with the Madrid rules above, and expects the same.
inline void ExpectLocalZoneFollowsMadrid() {
  const char* texts[] = {"hoy", "ayer", "semana", "mes", "año", "2026-09-01", "2026-10-25", "400d"};
  const base::Time nows[] = {Utc(2026, 3, 30, 10), Utc(2026, 3, 29, 23, 30), Utc(2026, 10, 26, 12),
                             Utc(2026, 10, 25, 0, 30)};
  for (base::Time now : nows) {
    for (const char* text : texts) {
      auto local = Parse(text, now);
      auto rules = Parse(text, now, Madrid);
      ASSERT_TRUE(local.has_value() && rules.has_value()) << text;
      EXPECT_EQ(local->After, rules->After) << text;
      EXPECT_EQ(local->Before, rules->Before) << text;
      EXPECT_EQ(local->Label, rules->Label) << text;
    }
  }
}

}  // namespace period::test
