// The steps of Parse, apart so that tests can check them one by one.
#pragma once

#include <cstdint>

#include "base/time.h"
#include "period/period.h"

namespace period {

// The last n calendar days (n >= 1), today included; `today` is a local
// midnight of `zone`.
Range lastDays(base::Time today, std::int64_t n, Zone zone = LocalZone);

}  // namespace period
