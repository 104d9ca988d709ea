// Device events on machine time, run by the event pump on the one thread.
#pragma once

#include <cstdint>
#include <functional>

#include "pc/Clock.h"

namespace pc {

using EventId = std::uint64_t;

// Runs `action` from the pump once machine time reaches `at`. Events at the same time run
// in the order they were scheduled. An action may raise IRQ lines and schedule more events.
EventId schedule(Nanoseconds at, std::function<void()> action);
// An event that reads nothing from outside the PC (a UART shifting out a byte it holds): a back
// end that is awake may run it before its time, up to Backend::runAhead() ahead of its clock, on
// its own due time. It never runs before an earlier event, so it never passes a timer tick.
EventId scheduleAhead(Nanoseconds at, std::function<void()> action);
void cancel(EventId id);

// Time of the earliest pending event, or INT64_MAX when there is none.
Nanoseconds nextEventTime();

}  // namespace pc
