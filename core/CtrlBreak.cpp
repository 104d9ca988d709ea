// Ctrl-Break: release the port and the timer, say so on a cleared screen, exit with 1.
#include "core/CtrlBreak.h"

#include "base/SpeakerOff.h"
#include "base/VectorHook.h"
#include "link/StartupChecks.h"
#include "link/TimerHook.h"
#include "pc/Cp866.h"
#include "pc/Interrupts.h"
#include "pc/Terminate.h"
#include "pc/TextOutput.h"

namespace zorvad {

namespace {

VectorHook ctrlBreakHook{pc::kVectorCtrlBreak, ctrlBreakHandler};

}  // namespace

void hookCtrlBreak() { ctrlBreakHook.hook(); }

void unhookCtrlBreak() { ctrlBreakHook.unhook(); }

bool ctrlBreakHooked() { return ctrlBreakHook.hooked(); }

void ctrlBreakHandler() {
    speakerOff();
    releasePort();
    hookTimer(0);
    unhookCtrlBreak();
    pc::text::setTextColour(7);
    pc::text::setBackgroundColour(0);
    pc::text::clearScreen();
    pc::text::setPosition(1, 1);
    pc::text::write("Выход из программы по Ctrl-Break"_cp);
    // At once: no settings file, no closing line.
    pc::terminate(1);
}

}  // namespace zorvad
