// Time zones with known rules for the period tests.
#pragma once

#include <chrono>
#include <cstdint>

#include "base/time.h"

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
inline std::int64_t SkipsMidnight(std::int64_t utc) {
  return utc >= seconds(Utc(2026, 11, 1, 3)) ? -7200 : -10800;
}

// UTC-2, then UTC-3 from 2026-11-01 01:00 local: that day's midnight comes twice.
inline std::int64_t RepeatsMidnight(std::int64_t utc) {
  return utc >= seconds(Utc(2026, 11, 1, 3)) ? -10800 : -7200;
}

}  // namespace period::test
