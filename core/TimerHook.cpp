// The timer tick: the counter with its wrap, the serial watchdog, then the BIOS's own tick.
#include "core/TimerHook.h"

#include "base/TickCount.h"
#include "core/VectorHook.h"
#include "link/SerialDriver.h"
#include "pc/Interrupts.h"

namespace zorvad {

namespace {

VectorHook timerHook{pc::kVectorUserTick};

// One lap of the counter: 1..8191; 0 only before the first tick.
constexpr int kTickWrap = 8192;

}  // namespace

void timerTickHandler() {
    int next = tickCount + 1;
    tickCount = next >= kTickWrap ? 1 : next;
    if (portOpen == 1 && biosMode == 0) watchdogStep();
    pc::chainTo(timerHook.saved);
}

int hookTimer(int on) { return (on ? timerHook.hook(timerTickHandler) : timerHook.unhook()) ? 1 : 0; }

bool timerHooked() { return timerHook.hooked; }

void resetTimerHook() {
    tickCount = 0;
    timerHook = VectorHook{pc::kVectorUserTick};
}

}  // namespace zorvad
