// The timer-tick counter: 1..8191, wrapping to 1, advanced only by the tick handler.
#pragma once

namespace zorvad {

extern int tickCount;

// One tick: the next value of the counter, 8191 followed by 1.
void countTick();

// Load-time value: 0, before the first tick.
void resetTickCount();

}  // namespace zorvad
