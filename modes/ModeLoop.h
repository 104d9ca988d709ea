// The loop every working mode follows, and the handling all of them share.
//
// A mode is one polling loop on the main flow:
//   - its transient state lives in one struct local to the mode's file, made on entry and gone on
//     leaving; what outlives the mode (exclusions, refresh marks, the Commands mode's inputs) is in the
//     globals the program names (controllerTable, commandDose, ...);
//   - each pass does one background step when no input waits (the status poll of one controller), then
//     looks once at the mouse and once at the keyboard, without waiting: keyWaiting() before readKey(),
//     readLeftPresses() for presses;
//   - keys are looked up in a constexpr KeyBinding table of named keys (screen/Keys.h);
//   - F1, F10 and presses on the menu area go through the helpers below, so that every mode treats the
//     help viewer's results and the menu bar alike;
//   - the mode returns one of the mode results (base/ModeResult.h).
// Modal windows (help, results, input) are the only places that wait for a key.
#pragma once

#include "base/ModeResult.h"
#include "screen/Screen.h"

namespace zorvad {

// Not a mode result: the mode goes on.
inline constexpr int modeStays = -1;

// F1 in a mode: the help viewer on `topic`. Its 40 ends the mode with 40; anything else, F10 in the
// viewer included, returns to the mode (modeStays).
int helpFromMode(int topic);

// A left press on the menu bar or the status line, which every mode answers as a press on the menu.
constexpr bool onMenuArea(int row) { return row == kMenuBarRow || row == kStatusRow; }

}  // namespace zorvad
