// How long an exchange waits for its reply: the ticks the watchdog lets a transfer run.
#pragma once

#include "pc/Clock.h"
#include "pc/IoPorts.h"

namespace zorvad {

// Ticks a transfer may run before it is abandoned.
inline constexpr int kWatchdogTicks = 7;
// What they come to on the PC's timer (about 384.5 ms).
inline constexpr pc::Nanoseconds kExchangeTimeout = pc::timerTicksTime(kWatchdogTicks);

}  // namespace zorvad
