#include "modes/PollStep.h"

#include "base/LineAddresses.h"
#include "modes/ControllerTable.h"
#include "modes/StatusPoll.h"

namespace zorvad {

int pollStep(int address, int& forceExtended) {
    if (!isControllerAddress(address)) return pollController(address, 0);
    ControllerSlot& slot = controllerTable[static_cast<std::size_t>(address)];
    slot.stateDigit = '0';
    if (forceExtended != extendedPending && slot.refresh != 1) return pollController(address, 0);
    const int result = pollController(address, 1);
    if (forceExtended == extendedPending) forceExtended = extendedDone;
    slot.refresh = 2;
    return result;
}

}  // namespace zorvad
