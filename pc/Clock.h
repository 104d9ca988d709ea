// Calendar time and machine time.
#pragma once

#include <cstdint>

namespace pc {

using Nanoseconds = std::int64_t;

inline constexpr Nanoseconds kMillisecond = 1'000'000;
inline constexpr Nanoseconds kSecond = 1'000'000'000;

// Seconds since the epoch, as DOS's time() gives them.
std::int64_t calendarSeconds();

// Time since the machine was reset: real on the host machine, virtual on the test machine.
Nanoseconds machineTime();

}  // namespace pc
