// The timer-tick counter: 1..8191, wrapping to 1, advanced only by the tick handler.
#pragma once

namespace zorvad {

extern int tickCount;

}  // namespace zorvad
