// Puts the state of the modes and of every layer below them back to load-time values.
#pragma once

namespace zorvad {

// The core's system reset adds its own state to this; the modes' tests use it alone.
void resetModesState();

}  // namespace zorvad
