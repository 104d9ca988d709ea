// Placeholder until the mode is built: it hands control straight back to the menu.
#include "base/ModeResult.h"
#include "modes/Modes.h"

namespace zorvad {

int commandsMode(int) { return modeBackToMenu; }

}  // namespace zorvad
