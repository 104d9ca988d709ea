// What every mode and the help viewer hand back to the main menu.
#pragma once

#include "base/LineAddresses.h"

namespace zorvad {

inline constexpr int modeBackToMenu = 0;
inline constexpr int modeCommandsBase = 20;  // 20 + controller number 0..16
inline constexpr int modeMenuClicked = 40;   // a press on the menu bar ended the mode
inline constexpr int modeLeaveProgram = 41;  // F10: leave the program

// The Commands mode for controller n (0: none chosen), and back.
constexpr int modeCommandsFor(int controller) { return modeCommandsBase + controller; }
constexpr bool isCommandsResult(int result) {
    return result >= modeCommandsBase && result <= modeCommandsBase + kControllers;
}

}  // namespace zorvad
