#include "core/CtrlBreak.h"

#include "core/Speaker.h"
#include "core/TimerHook.h"
#include "link/StartupChecks.h"
#include "pc/Cp866.h"
#include "pc/Interrupts.h"
#include "pc/Terminate.h"
#include "pc/Video.h"

namespace zorvad {

namespace {

struct HookRecord {
    bool hooked = false;
    pc::InterruptHandler saved = nullptr;
};

HookRecord ctrlBreakHook;

}  // namespace

void hookCtrlBreak() {
    if (ctrlBreakHook.hooked) return;
    ctrlBreakHook.saved = pc::getVector(pc::kVectorCtrlBreak);
    pc::setVector(pc::kVectorCtrlBreak, ctrlBreakHandler);
    ctrlBreakHook.hooked = true;
}

void unhookCtrlBreak() {
    if (!ctrlBreakHook.hooked) return;
    pc::setVector(pc::kVectorCtrlBreak, ctrlBreakHook.saved);
    ctrlBreakHook.hooked = false;
}

bool ctrlBreakHooked() { return ctrlBreakHook.hooked; }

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

void resetCtrlBreakHook() { ctrlBreakHook = HookRecord{}; }

}  // namespace zorvad
