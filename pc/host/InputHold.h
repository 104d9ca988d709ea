// A serial device's input read in batches: when a held input is polled again, and when its bytes came.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "pc/Clock.h"

namespace pc::host {

// When an input held until `heldUntil` is polled again, the PC's next event being due at
// `nextEvent` (INT64_MAX: none): at the hold's end, or when the event is due. Then the host reads
// it once more before the event runs (HostMachine::wait), and what it finds there counts as come
// before the event, so bytes that came before a timer tick reach the UART before the tick runs.
constexpr Nanoseconds holdRelease(Nanoseconds heldUntil, Nanoseconds nextEvent) {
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
