/*
 * Polls one controller, clearing its state first so that a poll without a good reply leaves '0'
 * instead of the previous state.
 */
#include "modes/PollStep.h"

#include "base/LineAddresses.h"
#include "modes/ControllerTable.h"
#include "modes/StatusPoll.h"

namespace zorvad {

ExchangeResult pollStep(int address, int& forceExtended) {
    if (!isControllerAddress(address)) return pollController(address, 0);
    ControllerSlot& slot = controllerTable[static_cast<std::size_t>(address)];
    slot.stateDigit = '0';
    if (forceExtended != extendedPending && slot.refresh != kRefreshExtendedNext) return pollController(address, 0);
    const ExchangeResult result = pollController(address, 1);
    if (forceExtended == extendedPending) forceExtended = extendedDone;
    // Set after the poll, which may itself ask for another extended one.
    slot.refresh = kRefreshPolled;
    return result;
}

}  // namespace zorvad
