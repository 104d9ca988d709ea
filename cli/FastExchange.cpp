#include "cli/FastExchange.h"

#include "link/SerialDriver.h"
#include "pc/Interrupts.h"

namespace zorvad::cli {

namespace {

// The driver's own handler moves the bytes; when it has marked the reply received, the watchdog's
// step is run at once instead of at the next tick. A silent controller still meets the watchdog's
// seventh tick, which the timer keeps counting.
void fastSerialHandler() {
    serialInterruptHandler();
    pc::InterruptGuard guard;
    if (transferActive == 1 && transferPhase == 2) watchdogStep();
}

}  // namespace

void useFastExchange() { pc::setVector(pc::kVectorCom1, fastSerialHandler); }

}  // namespace zorvad::cli
