// One command for one controller in the result window: its input window, its frames and its answer.
#pragma once

namespace zorvad {

// Shows the command's window over the screen, sends it, waits for a key or a click and puts the
// screen back. 0 after the window was shown; 1 with nothing drawn or sent for an address outside
// 1..16 or a command character that is not one of the eleven.
int executeCommand(int commandAddress, char commandCharacter);

}  // namespace zorvad
