#include "period/period.h"

#include <charconv>
#include <chrono>

#include "base/quote.h"
#include "base/text.h"
#include "period/period_internal.h"

namespace period {

const base::Error ErrInvalidPeriod("periodo no válido");

namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kNanosPerSecond = 1000000000;

// Points in time are 64-bit nanosecond counts, which reach from 1677 to 2262.
// Days outside are pinned to these two, whose midnights fit in every zone:
// a window starting earlier holds every folder, one starting later none.
constexpr std::int64_t kFirstDay = sys_days(std::chrono::year(1678) / 1 / 1).time_since_epoch().count();
constexpr std::int64_t kLastDay = sys_days(std::chrono::year(2261) / 12 / 31).time_since_epoch().count();

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::int64_t pinDay(std::int64_t day) { return day < kFirstDay ? kFirstDay : day > kLastDay ? kLastDay : day; }

// The local calendar day of the instant `utc`, as days since 1970-01-01.
std::int64_t localDay(std::int64_t utc, Zone zone) { return floorDiv(utc + zone(utc), kSecondsPerDay); }

// The first instant of the local calendar day `day`, in seconds since the epoch.
std::int64_t midnight(std::int64_t day, Zone zone) {
  const std::int64_t local = day * kSecondsPerDay;
  // The offsets on either side cover a change of offset on that day; of the
  // instants that read as local midnight, the earliest starts the day.
  const std::int64_t early = zone(local - kSecondsPerDay);
  const std::int64_t late = zone(local + kSecondsPerDay);
  std::int64_t best = 0;
  bool found = false;
  for (std::int64_t offset : {early, late}) {
    const std::int64_t t = local - offset;
    if (t + zone(t) == local && (!found || t < best)) {
      best = t;
      found = true;
    }
  }
  if (found) return best;

  // Midnight was skipped by a clock change: the day starts at the change,
  // the first instant whose local day is `day`.
  std::int64_t lo = local - (early > late ? early : late);  // still the day before
  std::int64_t hi = local - (early < late ? early : late);  // already the day
  if (localDay(lo, zone) >= day) return lo;
  while (hi - lo > 1) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    if (localDay(mid, zone) >= day) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return hi;
}

base::Time toTime(std::int64_t seconds) { return base::Time(std::chrono::nanoseconds(seconds * kNanosPerSecond)); }

std::int64_t toSeconds(base::Time t) { return floorDiv(t.time_since_epoch().count(), kNanosPerSecond); }

base::Time midnightOf(std::int64_t day, Zone zone) { return toTime(midnight(pinDay(day), zone)); }

// Trimmed of surrounding white space and lowered (base::LowerCase); bytes that
// are not UTF-8 are kept as they are.
std::string normalize(std::string_view text) { return base::LowerCase(base::TrimSpace(text)); }

// A decimal integer with an optional sign, within the signed 64-bit range.
bool parseInt(std::string_view s, std::int64_t& n) {
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s.front() == '-') return false;
  }
  if (s.empty()) return false;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  return ec == std::errc() && ptr == s.data() + s.size();
}

bool digits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// "yyyy-mm-dd" naming a day that exists.
bool parseDate(std::string_view s, year_month_day& date) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  if (!digits(s.substr(0, 4)) || !digits(s.substr(5, 2)) || !digits(s.substr(8, 2))) return false;
  const int y = std::stoi(std::string(s.substr(0, 4)));
  const unsigned m = static_cast<unsigned>(std::stoi(std::string(s.substr(5, 2))));
  const unsigned d = static_cast<unsigned>(std::stoi(std::string(s.substr(8, 2))));
  date = year_month_day(std::chrono::year(y), std::chrono::month(m), std::chrono::day(d));
  return date.ok();
}

std::string lastDaysLabel(std::int64_t n) { return "en los últimos " + std::to_string(n) + " días"; }

}  // namespace

Range lastDays(base::Time today, std::int64_t n, Zone zone) {
  if (n <= 1) return Range{today, std::nullopt, "hoy"};
  const std::int64_t day = localDay(toSeconds(today), zone);
  // n - 1 cannot overflow; a start before the earliest day is pinned to it.
  const std::int64_t back = n - 1;
  const std::int64_t start = back > day - kFirstDay ? kFirstDay : day - back;
  return Range{midnightOf(start, zone), std::nullopt, lastDaysLabel(n)};
}

base::Result<Range> Parse(std::string_view text, base::Time now) { return Parse(text, now, LocalZone); }

base::Result<Range> Parse(std::string_view text, base::Time now, Zone zone) {
  const std::string s = normalize(text);
  const std::int64_t day = localDay(toSeconds(now), zone);
  const base::Time today = midnightOf(day, zone);

  if (s == "hoy") return Range{today, std::nullopt, "hoy"};
  if (s == "ayer") return Range{midnightOf(day - 1, zone), today, "ayer"};
  if (s == "semana") return lastDays(today, 7, zone);
  if (s == "mes") return lastDays(today, 30, zone);
  if (s == "año" || s == "ano") return lastDays(today, 365, zone);

  std::int64_t n = 0;
  if (!s.empty() && s.back() == 'd' && parseInt(std::string_view(s).substr(0, s.size() - 1), n) && n > 0) {
    return lastDays(today, n, zone);
  }

  year_month_day date;
  if (parseDate(s, date)) {
    const std::int64_t start = sys_days(date).time_since_epoch().count();
    std::string label = "desde el ";
    label += s.substr(8, 2);
    label += '/';
    label += s.substr(5, 2);
    label += '/';
    label += s.substr(0, 4);
    return Range{midnightOf(start, zone), std::nullopt, std::move(label)};
  }

  return base::Fail(
      base::Error::Wrap(ErrInvalidPeriod.message() + " " + base::Quote(text) +
                            ": usa hoy, ayer, semana, mes, año, un número de días (7d) o una fecha (2026-09-01)",
                        ErrInvalidPeriod));
}

}  // namespace period
