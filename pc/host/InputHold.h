// A serial device's input read in batches: when a held input is polled again, and when its bytes came.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "pc/Clock.h"

namespace pc::host {

// A held input is polled again at the latest this long before the PC's next event is due, so
// bytes that came before a timer tick reach the UART before the tick runs.
inline constexpr Nanoseconds kHoldMargin = 2 * kMillisecond;

// When an input held until `heldUntil` is polled again, the PC's next event being due at
// `nextEvent` (INT64_MAX: none).
constexpr Nanoseconds holdRelease(Nanoseconds heldUntil, Nanoseconds nextEvent) {
    return nextEvent == INT64_MAX ? heldUntil : std::min(heldUntil, nextEvent - kHoldMargin);
}

// The same for a host that reads its held inputs once more as the event falls due, before it
// runs, and counts what it finds there as come before it (the POSIX host): no margin, so bytes
// coming in the last moments before a tick do not wake it one by one.
constexpr Nanoseconds holdReleaseReadAtEvent(Nanoseconds heldUntil, Nanoseconds nextEvent) {
    return std::min(heldUntil, nextEvent);
}

// When byte `index` of `count` read together at `readAt` came: the wire brings one a character
// time and the last came no later than the read; none before `notBefore` (the previous read, the
// machine time already reached).
constexpr Nanoseconds arrivalOf(Nanoseconds readAt, std::size_t index, std::size_t count, Nanoseconds characterTime,
                                Nanoseconds notBefore) {
    return std::max(notBefore, readAt - static_cast<Nanoseconds>(count - 1 - index) * characterTime);
}

}  // namespace pc::host
