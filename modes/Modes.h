// The working modes the main menu runs; each returns a mode result.
#pragma once

namespace zorvad {

int pollRunMode(int controller, int runFlag);  // Poll (0) or Run (1)
int commandsMode(int controller);
int setupMode();

}  // namespace zorvad
