// One command for one controller in the result window: its input window, its frames and its answer.
#pragma once

#include <string>

namespace zorvad {

// The Commands mode's inputs, written by the input windows and kept for the next command.
extern int commandDose;             // millilitres
extern std::string doseEditText;    // CP866, the starting text of the next dose entry
extern std::string paramsEditText;  // CP866, the starting text of the next parameter entry

// Shows the command's window over the screen, sends it, waits for a key or a click and puts the
// screen back. 0 after the window was shown; 1 with nothing drawn or sent for an address outside
// 1..16 or a command character that is not one of the eleven.
int executeCommand(int commandAddress, char commandCharacter);

// Load-time values of the inputs: a dose of 100 litres ("100."), parameters "0000".
void resetCommandDefaults();

}  // namespace zorvad
