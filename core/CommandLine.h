// The command-line switches and the help text they can ask for.
#pragma once

namespace zorvad {

// Set by "-d": the About window before the main menu.
extern int showAboutAtStart;

// Applies the switches of arguments 1..argc-1 to `settings`, left to right, and sets
// showAboutAtStart afresh (0 without "-d"). Returns 1 as soon as a help switch is met (later
// arguments are not looked at), otherwise 0.
int processCommandLine(int argc, const char* const* argv);

// Clears the screen and writes the help text to standard output.
void printHelpText();

}  // namespace zorvad
