#include <windows.h>

#include "period/period.h"

namespace period {
namespace {

constexpr std::int64_t kEpochAsFileTime = 116444736000000000;  // 1970-01-01 in 100 ns units
constexpr std::int64_t kTicksPerSecond = 10000000;

std::int64_t ticks(const SYSTEMTIME& st) {
  FILETIME ft;
  if (!SystemTimeToFileTime(&st, &ft)) return 0;
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

}  // namespace

std::int64_t LocalZone(std::int64_t utc) {
  const std::uint64_t t = static_cast<std::uint64_t>(utc * kTicksPerSecond + kEpochAsFileTime);
  FILETIME ft{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
  SYSTEMTIME universal, local;
  if (!FileTimeToSystemTime(&ft, &universal)) return 0;
  // The rules of the year in question, not today's: a zone's daylight-saving
  // dates have changed over the years.
  TIME_ZONE_INFORMATION tzi;
  const TIME_ZONE_INFORMATION* zone = nullptr;
  if (GetTimeZoneInformationForYear(universal.wYear, nullptr, &tzi)) zone = &tzi;
  if (!SystemTimeToTzSpecificLocalTime(zone, &universal, &local)) return 0;
  return (ticks(local) - ticks(universal)) / kTicksPerSecond;
}

}  // namespace period
