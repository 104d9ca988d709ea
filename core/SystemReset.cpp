/*
 * Hands the reset on to the modes, the command line and the Ctrl-Break hook.
 */
#include "core/SystemReset.h"

#include "core/CommandLine.h"
#include "core/CtrlBreak.h"
#include "modes/StateReset.h"

namespace zorvad {

void resetSystemState() {
    resetModesState();
    resetCommandLine();
    resetCtrlBreakHook();
}

}  // namespace zorvad
