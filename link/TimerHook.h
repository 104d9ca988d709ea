// The timer-tick hook on INT 1Ch: advances tickCount, runs the serial watchdog, chains on.
// It belongs to the link because the driver's exchanges end only when the watchdog says so.
#pragma once

namespace zorvad {

// On: saves the current INT 1Ch vector and installs timerTickHandler. Off: puts the saved
// vector back. Returns 1 when it changed something, 0 otherwise.
int hookTimer(int on);
bool timerHooked();

// The INT 1Ch handler itself.
void timerTickHandler();

}  // namespace zorvad
