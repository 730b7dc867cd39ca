// Modification periods: "hoy", "ayer", "semana", "mes", "año", a number of
// days ("15d") or a date ("2026-09-01"), turned into a window of local
// midnights with a Spanish label.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/time.h"

namespace period {

struct Range {
  base::OptionalTime After;   // inclusive; a local midnight
  base::OptionalTime Before;  // exclusive; a local midnight
  std::string Label;          // shown after "modificadas"/"modificados"

  bool empty() const { return !After && !Before && Label.empty(); }
};

// "periodo no válido"; every failure of Parse wraps it.
extern const base::Error ErrInvalidPeriod;

// A time zone as the offset from UTC, in seconds, of local time at the
// instant `utc` (seconds since the epoch). Tests pass zones of their own.
using Zone = std::int64_t (*)(std::int64_t utc);

// The process's local time zone (period_posix.cpp / period_windows.cpp).
std::int64_t LocalZone(std::int64_t utc);

// Parses `text` relative to `now`, in the process's local time zone.
base::Result<Range> Parse(std::string_view text, base::Time now);
base::Result<Range> Parse(std::string_view text, base::Time now, Zone zone);

}  // namespace period
