#include "base/TickCount.h"

namespace zorvad {

namespace {

// One lap of the counter: 1..8191; 0 only before the first tick.
constexpr int kTickWrap = 8192;

}  // namespace

int tickCount = 0;

void countTick() {
    const int next = tickCount + 1;
    tickCount = next >= kTickWrap ? 1 : next;
}

void resetTickCount() { tickCount = 0; }

}  // namespace zorvad
