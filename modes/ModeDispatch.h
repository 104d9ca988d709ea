// The routines the main menu runs for its items, replaceable so that the menu can be tried alone.
#pragma once

namespace zorvad {

struct ModeDispatch {
    int (*pollRun)(int controller, int runFlag);
    int (*commands)(int controller);
    int (*setup)();
    int (*help)(int topic);
};

extern ModeDispatch modeDispatch;

// The real modes and the help viewer.
void resetModeDispatch();

}  // namespace zorvad
