#include "period/period.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "period/period_internal.h"
#include "period/zones_test.h"

namespace period {
namespace {

using test::Utc;

struct Window {
  const char* text;
  base::OptionalTime after;
  base::OptionalTime before;
  const char* label;
};

void ExpectWindow(const Window& w, base::Time now, Zone zone) {
  auto r = Parse(w.text, now, zone);
  ASSERT_TRUE(r.has_value()) << w.text << ": " << r.error().message();
  EXPECT_EQ(r->After, w.after) << w.text;
  EXPECT_EQ(r->Before, w.before) << w.text;
  EXPECT_EQ(r->Label, w.label) << w.text;
}

// 2026-03-30 12:00 in Madrid, the day after the change to summer time: the
// windows reach back over it and start at the winter midnights (23:00 UTC).
TEST(Period, WordsAndDaysKeepLocalMidnightsAcrossDaylightSaving) {
  const base::Time now = Utc(2026, 3, 30, 10);
  const base::Time today = Utc(2026, 3, 29, 22);
  const Window windows[] = {
      {"hoy", today, std::nullopt, "hoy"},
      {"  HOY \t", today, std::nullopt, "hoy"},
      {"ayer", Utc(2026, 3, 28, 23), today, "ayer"},
      {"semana", Utc(2026, 3, 23, 23), std::nullopt, "en los últimos 7 días"},
      {"7d", Utc(2026, 3, 23, 23), std::nullopt, "en los últimos 7 días"},
      {"mes", Utc(2026, 2, 28, 23), std::nullopt, "en los últimos 30 días"},
      {"año", Utc(2025, 3, 30, 22), std::nullopt, "en los últimos 365 días"},
      {"Año", Utc(2025, 3, 30, 22), std::nullopt, "en los últimos 365 días"},
      {"AÑO", Utc(2025, 3, 30, 22), std::nullopt, "en los últimos 365 días"},
      {"ano", Utc(2025, 3, 30, 22), std::nullopt, "en los últimos 365 días"},
      {"1d", today, std::nullopt, "hoy"},
      {"+3d", Utc(2026, 3, 27, 23), std::nullopt, "en los últimos 3 días"},
      {"15D", Utc(2026, 3, 15, 23), std::nullopt, "en los últimos 15 días"},
      {"2026-09-01", Utc(2026, 8, 31, 22), std::nullopt, "desde el 01/09/2026"},
      {"2024-02-29", Utc(2024, 2, 28, 23), std::nullopt, "desde el 29/02/2024"},
      {"2030-01-01", Utc(2029, 12, 31, 23), std::nullopt, "desde el 01/01/2030"},  // future: accepted
  };
  for (const Window& w : windows) ExpectWindow(w, now, test::Madrid);
}

TEST(Period, TodayFollowsTheLocalDateAndDaysLastTwentyFiveHoursInAutumn) {
  // 01:30 summer time on the 30th is still 23:30 UTC on the 29th.
  ExpectWindow({"hoy", Utc(2026, 3, 29, 22), std::nullopt, "hoy"}, Utc(2026, 3, 29, 23, 30), test::Madrid);
  // Yesterday, 2026-10-25, went back an hour: from 00:00 summer to 00:00 winter time.
  ExpectWindow({"ayer", Utc(2026, 10, 24, 22), Utc(2026, 10, 25, 23), "ayer"}, Utc(2026, 10, 26, 12), test::Madrid);
}

// A day whose midnight was skipped starts at the change (01:00), and a day
// whose midnight came twice starts at the first one.
TEST(Period, MidnightSkippedOrRepeated) {
  ExpectWindow({"hoy", Utc(2026, 11, 1, 3), std::nullopt, "hoy"}, Utc(2026, 11, 1, 12), test::SkipsMidnight);
  ExpectWindow({"ayer", Utc(2026, 11, 1, 3), Utc(2026, 11, 2, 2), "ayer"}, Utc(2026, 11, 2, 12), test::SkipsMidnight);
  ExpectWindow({"hoy", Utc(2026, 11, 1, 2), std::nullopt, "hoy"}, Utc(2026, 11, 1, 12), test::RepeatsMidnight);
  ExpectWindow({"2026-11-01", Utc(2026, 11, 1, 2), std::nullopt, "desde el 01/11/2026"}, Utc(2026, 12, 1),
               test::RepeatsMidnight);
}

// Windows beyond the range of points in time are pinned to its ends instead
// of wrapping around: the earliest holds every folder, the latest none.
TEST(Period, FarWindowsArePinnedNotWrapped) {
  const base::Time now = Utc(2026, 3, 30, 10);
  const base::Time first = Utc(1677, 12, 31, 23);
  ExpectWindow({"9223372036854775807d", first, std::nullopt, "en los últimos 9223372036854775807 días"}, now,
               test::Madrid);
  ExpectWindow({"200000d", first, std::nullopt, "en los últimos 200000 días"}, now, test::Madrid);
  ExpectWindow({"0001-01-01", first, std::nullopt, "desde el 01/01/0001"}, now, test::Madrid);
  ExpectWindow({"9999-12-31", Utc(2261, 12, 30, 23), std::nullopt, "desde el 31/12/9999"}, now, test::Madrid);
}

TEST(Period, RejectsWithTheInputAsTyped) {
  const base::Time now = Utc(2026, 3, 30, 10);
  const std::string usage = ": usa hoy, ayer, semana, mes, año, un número de días (7d) o una fecha (2026-09-01)";
  const char* bad[] = {"pasado",     " Pasado ", "",           "d",           "0d",
                       "-3d",        "+-3d",     "3 d",        "3dd",         "9223372036854775808d",
                       "2026-02-30", "2026-9-1", "01/09/2026", "2026-09-01x", "2026-13-01",
                       "2026-00-10", "\xff\xfe"};
  for (const char* text : bad) {
    auto r = Parse(text, now, test::Madrid);
    ASSERT_FALSE(r.has_value()) << text;
    EXPECT_TRUE(Is(r.error(), ErrInvalidPeriod)) << text;
  }
  auto r = Parse("pasado", now, test::Madrid);
  EXPECT_EQ(r.error().message(), "periodo no válido \"pasado\"" + usage);
  r = Parse(" Pasado\t", now, test::Madrid);
  EXPECT_EQ(r.error().message(), "periodo no válido \" Pasado\\t\"" + usage);
}

TEST(Period, LastDays) {
  const base::Time today = Utc(2026, 3, 29, 22);
  Range one = lastDays(today, 1, test::Madrid);
  EXPECT_EQ(one.After, today);
  EXPECT_EQ(one.Label, "hoy");
  Range two = lastDays(today, 2, test::Madrid);
  EXPECT_EQ(two.After, Utc(2026, 3, 28, 23));
  EXPECT_FALSE(two.Before.has_value());
  EXPECT_EQ(two.Label, "en los últimos 2 días");
}

// The process's own zone, whatever it is: today starts at most a day before
// now, yesterday ends where today starts, and both are midnights.
TEST(Period, LocalZoneGivesConsistentMidnights) {
  const base::Time now = base::Now();
  auto today = Parse("hoy", now);
  auto yesterday = Parse("ayer", now);
  ASSERT_TRUE(today.has_value());
  ASSERT_TRUE(yesterday.has_value());
  ASSERT_TRUE(today->After.has_value());
  EXPECT_LE(*today->After, now);
  EXPECT_LT(now - *today->After, std::chrono::hours(26));
  EXPECT_EQ(yesterday->Before, today->After);
  EXPECT_LT(*yesterday->After, *yesterday->Before);
  // Parsing at today's midnight gives the same day.
  EXPECT_EQ(Parse("hoy", *today->After)->After, today->After);
  EXPECT_EQ(Parse("hoy", *today->After - std::chrono::seconds(1))->After, yesterday->After);
}

}  // namespace
}  // namespace period
