#include "humanize/humanize.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>

namespace humanize {

std::string Int(std::int64_t n) {
  // Work on the magnitude as unsigned so that the most negative value, which
  // has no positive counterpart, needs no special case.
  std::uint64_t mag = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  char digits[20];
  int len = 0;
  do {
    digits[len++] = static_cast<char>('0' + mag % 10);
    mag /= 10;
  } while (mag != 0);

  std::string out;
  out.reserve(static_cast<std::size_t>(len + len / 3 + 1));
  if (n < 0) out.push_back('-');
  for (int i = len - 1; i >= 0; --i) {
    out.push_back(digits[i]);
    if (i > 0 && i % 3 == 0) out.push_back(',');
  }
  return out;
}

std::string Count(std::int64_t n, std::string_view singular, std::string_view plural) {
  std::string out;
  if (n == 1) {
    out = "1 ";
    out += singular;
  } else {
    out = Int(n);
    out += ' ';
    out += plural;
  }
  return out;
}

std::string Bytes(std::int64_t size) {
  if (size < 1024) return Count(size, "byte", "bytes");

  static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB", "PB"};
  constexpr int kLast = sizeof(kUnits) / sizeof(kUnits[0]) - 1;
  double value = static_cast<double>(size) / 1024;
  int unit = 0;
  while (value >= 1024 && unit < kLast) {
    value /= 1024;
    ++unit;
  }

  // to_chars rounds the exact binary value, halves to even, and is the same
  // code on every platform (the C runtime's printf is not, on Windows).
  char buf[64];
  const int precision = value < 100 ? 1 : 0;
  auto [end, ec] = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, precision);
  std::string out(buf, ec == std::errc() ? end : buf);
  out += ' ';
  out += kUnits[unit];
  return out;
}

std::string DateTime(base::Time t, std::int64_t zoneOffset) {
  using namespace std::chrono;
  const std::int64_t utc = floor<seconds>(t.time_since_epoch()).count();
  const sys_seconds local{seconds(utc + zoneOffset)};
  const sys_days day = floor<days>(local);
  const year_month_day ymd{day};
  const hh_mm_ss hms{local - day};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02u/%02u/%04d %02d:%02d", static_cast<unsigned>(ymd.day()),
                static_cast<unsigned>(ymd.month()), static_cast<int>(ymd.year()), static_cast<int>(hms.hours().count()),
                static_cast<int>(hms.minutes().count()));
  return buf;
}

}  // namespace humanize
