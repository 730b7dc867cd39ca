// Counts, byte sizes and points in time as short texts: "1,234",
// "1 carpeta", "1.5 KB", "05/03/2024 17:42".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/time.h"

namespace humanize {

std::string Int(std::int64_t n);
std::string Count(std::int64_t n, std::string_view singular, std::string_view plural);
std::string Bytes(std::int64_t size);

// "dd/mm/yyyy hh:mm" of `t` on the clock of a zone `zoneOffset` seconds east
// of UTC (24-hour clock, four-digit year).
std::string DateTime(base::Time t, std::int64_t zoneOffset);

}  // namespace humanize
