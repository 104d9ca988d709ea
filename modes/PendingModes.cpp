// Placeholders for the Poll/Run, Commands and Setup modes until those modes are built:
// each hands control straight back to the menu.
#include "modes/MainMenu.h"
#include "modes/Modes.h"

namespace zorvad {

int pollRunMode(int, int) { return modeBackToMenu; }
int commandsMode(int) { return modeBackToMenu; }
int setupMode() { return modeBackToMenu; }

}  // namespace zorvad
