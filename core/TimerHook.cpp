#include "core/TimerHook.h"

#include "core/TickCount.h"
#include "link/SerialDriver.h"
#include "pc/Interrupts.h"

namespace zorvad {

namespace {

struct HookRecord {
    bool hooked = false;
    pc::InterruptHandler saved = nullptr;
};

HookRecord timerHook;

// One lap of the counter: 1..8191; 0 only before the first tick.
constexpr int kTickWrap = 8192;

}  // namespace

void timerTickHandler() {
    int next = tickCount + 1;
    tickCount = next >= kTickWrap ? 1 : next;
    if (portOpen == 1 && biosMode == 0) watchdogStep();
    pc::chainTo(timerHook.saved);
}

int hookTimer(int on) {
    if (on) {
        if (timerHook.hooked) return 0;
        timerHook.saved = pc::getVector(pc::kVectorUserTick);
        pc::setVector(pc::kVectorUserTick, timerTickHandler);
        timerHook.hooked = true;
        return 1;
    }
    if (!timerHook.hooked) return 0;
    pc::setVector(pc::kVectorUserTick, timerHook.saved);
    timerHook.hooked = false;
    return 1;
}

bool timerHooked() { return timerHook.hooked; }

void resetTimerHook() {
    tickCount = 0;
    timerHook = HookRecord{};
}

}  // namespace zorvad
