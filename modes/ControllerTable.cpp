#include "modes/ControllerTable.h"

#include "base/LineAddresses.h"
#include "base/Random.h"

namespace zorvad {

std::array<ControllerSlot, kAddressSlots> controllerTable{};

void resetControllerTable() { controllerTable.fill(ControllerSlot{}); }

void initControllerTable() {
    resetControllerTable();
    for (int address = 1; address <= kControllers; ++address) {
        ControllerSlot& slot = controllerTable[static_cast<std::size_t>(address)];
        slot.linkOk = 1;  // every controller gets a try on the first turn
        slot.extended = 0;
        slot.included = 1;
        // Drawn before the generator is seeded, so the same on every run.
        slot.skipCount = nextRandom() % 6;
        slot.versionText[0] = 0;
        slot.refresh = kRefreshNone;
        slot.doseStep = 0;
        // The middle addresses wait one turn longer before an absent controller is tried again.
        slot.skipLimit = (address >= 5 && address <= 15) ? 9 : 8;
    }
}

}  // namespace zorvad
