// Calendar time and machine time.
#include "pc/Clock.h"
#include "pc/Machine.h"
#include "pc/internal/Devices.h"

namespace pc {
namespace {

// Machine time moves as the PC meets events: to each event's due time as it runs, and to the
// back end's time when the pump has waited and nothing was due. The program's own code takes
// no time, as on the test machine, so a host that wakes a little late runs what follows an
// event on the event's time, not on the time it woke.
Nanoseconds clock = 0;

}  // namespace

std::int64_t calendarSeconds() { return backend() ? backend()->calendarSeconds() : 0; }

Nanoseconds machineTime() { return clock; }

namespace detail {

void advanceClock(Nanoseconds to) {
    if (to > clock) clock = to;
}

void syncClock() {
    if (backend()) advanceClock(backend()->now());
}

void resetClock() { clock = backend() ? backend()->now() : 0; }

}  // namespace detail
}  // namespace pc
