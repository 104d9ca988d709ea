// The help viewer.
#pragma once

namespace zorvad {

enum HelpTopic { helpGeneral = 0, helpPoll = 1, helpRun = 2, helpCommands = 3, helpSetup = 4 };

// Runs the viewer until it is closed; returns a mode result.
int showHelp(int topic);

// Draws lines first, first + 1, ... of a topic on rows top..bottom-1 from column left, each
// row cleared and the line cut to right - left characters. 1 (nothing drawn) when first < 0.
int drawHelpPage(int topic, int first, int top, int left, int bottom, int right);

}  // namespace zorvad
