#include "humanize/humanize.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>

namespace humanize {
namespace {

struct Worked {
  std::int64_t in;
  const char* integer;
  const char* bytes;
};

constexpr Worked kWorked[] = {
    {0, "0", "0 bytes"},
    {1, "1", "1 byte"},
    {1023, "1,023", "1,023 bytes"},
    {1024, "1,024", "1.0 KB"},
    {1536, "1,536", "1.5 KB"},
    {102348, "102,348", "99.9 KB"},
    {102349, "102,349", "100.0 KB"},  // rounds up to 100 but keeps its decimal
    {102400, "102,400", "100 KB"},
    {1048575, "1,048,575", "1024 KB"},  // just below a unit does not move up
    {1048576, "1,048,576", "1.0 MB"},
    {9223372036854775807, "9,223,372,036,854,775,807", "8192 PB"},
    {-1234567, "-1,234,567", "-1,234,567 bytes"},
};

TEST(Humanize, WorkedValues) {
  for (const Worked& w : kWorked) {
    EXPECT_EQ(Int(w.in), w.integer) << w.in;
    EXPECT_EQ(Bytes(w.in), w.bytes) << w.in;
  }
}

TEST(Humanize, IntGroupsTheWholeRange) {
  EXPECT_EQ(Int(std::numeric_limits<std::int64_t>::min()), "-9,223,372,036,854,775,808");
  EXPECT_EQ(Int(-1), "-1");
  EXPECT_EQ(Int(-999), "-999");
  EXPECT_EQ(Int(-1000), "-1,000");
  EXPECT_EQ(Int(999999), "999,999");
  EXPECT_EQ(Int(1000000), "1,000,000");
}

TEST(Humanize, CountIsSingularOnlyForOne) {
  EXPECT_EQ(Count(1, "carpeta", "carpetas"), "1 carpeta");
  EXPECT_EQ(Count(0, "carpeta", "carpetas"), "0 carpetas");
  EXPECT_EQ(Count(-1, "carpeta", "carpetas"), "-1 carpetas");
  EXPECT_EQ(Count(1234, "carpeta", "carpetas"), "1,234 carpetas");
}

TEST(Humanize, BytesRoundsHalfToEvenAndKeepsPetabytes) {
  struct Case {
    std::int64_t in;
    const char* want;
  } cases[] = {
      {-1, "-1 bytes"},
      {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808 bytes"},
      {1280, "1.2 KB"},    // exactly 1.25: the even digit
      {1792, "1.8 KB"},    // exactly 1.75
      {102912, "100 KB"},  // exactly 100.5
      {103936, "102 KB"},  // exactly 101.5
      {1073741824, "1.0 GB"},
      {1099511627776, "1.0 TB"},
      {1125899906842624, "1.0 PB"},
      {1152921504606846976, "1024 PB"},  // 1024 PB stays in PB
  };
  for (const Case& c : cases) EXPECT_EQ(Bytes(c.in), c.want) << c.in;
}

TEST(Humanize, DateTimeOnTheZonesClock) {
  using namespace std::chrono;
  // 2024-03-05 16:42:59 UTC and a second before the year 2000 began in UTC.
  const base::Time t = base::Time(sys_days(2024y / March / 5) + hours(16) + minutes(42) + seconds(59));
  const base::Time y2k = base::Time(sys_days(2000y / January / 1) - seconds(1));
  struct Case {
    base::Time t;
    std::int64_t offset;
    const char* want;
  };
  const Case cases[] = {
      {t, 0, "05/03/2024 16:42"},          {t, 3600, "05/03/2024 17:42"},
      {t, 8 * 3600, "06/03/2024 00:42"},    // the next day there
      {t, -17 * 3600, "04/03/2024 23:42"},  // the day before there
      {y2k, 0, "31/12/1999 23:59"},        {y2k, 3600, "01/01/2000 00:59"},
  };
  for (const Case& c : cases) EXPECT_EQ(DateTime(c.t, c.offset), c.want) << c.offset;
}

}  // namespace
}  // namespace humanize
