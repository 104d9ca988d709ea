// The timer tick: the counter with its wrap, the serial watchdog, then the BIOS's own tick.
#include "link/TimerHook.h"

#include "base/TickCount.h"
#include "base/VectorHook.h"
#include "link/SerialDriver.h"
#include "pc/Interrupts.h"

namespace zorvad {

namespace {

VectorHook timerHook{pc::kVectorUserTick, timerTickHandler};

}  // namespace

void timerTickHandler() {
    countTick();
    if (portOpen == 1 && biosMode == 0) watchdogStep();
    pc::chainTo(timerHook.saved);
}

int hookTimer(int on) { return (on ? timerHook.hook() : timerHook.unhook()) ? 1 : 0; }

bool timerHooked() { return timerHook.hooked(); }

}  // namespace zorvad
