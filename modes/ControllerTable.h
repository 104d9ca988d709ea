// What the program knows about each of the 16 controller addresses.
#pragma once

#include <array>
#include <cstdint>

#include "base/LineAddresses.h"

namespace zorvad {

// ControllerSlot::refresh: nothing pending; the next poll of the controller is an extended one; it has
// just been polled extended and the modes redraw it.
inline constexpr int kRefreshNone = 0, kRefreshExtendedNext = 1, kRefreshPolled = 2;

struct ControllerSlot {
    int linkOk = 0;
    int extended = 0;
    int included = 0;
    int skipCount = 0;
    char priceText[8] = {};
    char doseText[8] = {};
    char stateDigit = 0;
    char circuitChar = 0;
    std::uint8_t circuits[4] = {};
    char stateText[25] = {};
    char paramChars[4] = {};
    int modelCode = 0;
    char versionText[5] = {};
    int refresh = 0;
    int doseStep = 0;
    std::uint8_t dipGroups = 0;
    std::uint8_t dipNibbles[6] = {};
    int skipLimit = 0;
};

// Index 1..16 is the controller address; index 0 is unused.
extern std::array<ControllerSlot, kAddressSlots> controllerTable;

// The start-up values; draws each slot's random skip count from the program's generator.
void initControllerTable();
// Load-time value: every slot zero-filled.
void resetControllerTable();

}  // namespace zorvad
