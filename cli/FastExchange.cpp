#include "cli/FastExchange.h"

#include "link/SerialDriver.h"
#include "pc/Interrupts.h"
#include "pc/Serial.h"

namespace zorvad::cli {

namespace {

constexpr int kReplyBytes = 23;

// The driver's own handler moves the bytes; when it has marked the reply received, the watchdog's
// step is run at once instead of at the next tick. A silent controller still meets the watchdog's
// seventh tick, which the timer keeps counting.
void fastSerialHandler() {
    serialInterruptHandler();
    pc::InterruptGuard guard;
    if (transferActive == 1 && transferPhase == 2) watchdogStep();
    // The rest of the reply, so that the device need not wake for each of its bytes.
    if (pc::Line* line = pc::attachedLine(pc::kCom1))
        line->expect(transferActive == 1 && transferState == 2 ? kReplyBytes - transferIndex : 0);
}

}  // namespace

void useFastExchange() { pc::setVector(pc::kVectorCom1, fastSerialHandler); }

}  // namespace zorvad::cli
