// The Ctrl-Break hook on INT 1Bh: release the port and the timer, say so, exit with 1.
#pragma once

namespace zorvad {

// Saves the current INT 1Bh vector and installs ctrlBreakHandler (once).
void hookCtrlBreak();
// Puts the saved vector back, when hooked.
void unhookCtrlBreak();
bool ctrlBreakHooked();

// The INT 1Bh handler: ends the program with exit code 1.
void ctrlBreakHandler();

}  // namespace zorvad
