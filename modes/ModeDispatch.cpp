/*
 * Keeps the one mutable table of mode routines, which starts with the real ones and can be put
 * back to them.
 */
#include "modes/ModeDispatch.h"

#include "modes/Modes.h"
#include "screen/HelpViewer.h"

namespace zorvad {

namespace {
constexpr ModeDispatch realModes = {pollRunMode, commandsMode, setupMode, showHelp};
}

ModeDispatch modeDispatch = realModes;

void resetModeDispatch() { modeDispatch = realModes; }

}  // namespace zorvad
