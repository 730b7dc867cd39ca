// Points in time. An unset bound is an empty optional.
#pragma once

#include <chrono>
#include <optional>

namespace base {

using Clock = std::chrono::system_clock;
using Time = std::chrono::time_point<Clock, std::chrono::nanoseconds>;
using OptionalTime = std::optional<Time>;

inline Time Now() { return std::chrono::time_point_cast<std::chrono::nanoseconds>(Clock::now()); }

}  // namespace base
