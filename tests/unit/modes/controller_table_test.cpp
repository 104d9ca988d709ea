// The controller table's start-up values.
#include <gtest/gtest.h>

#include <cstring>

#include "base/Random.h"
#include "modes/ControllerTable.h"

namespace {

using zorvad::controllerTable;

TEST(ControllerTable, StartUpValues) {
    zorvad::resetRandom();
    // Leftovers of an earlier run must not survive the start-up values.
    for (auto& slot : controllerTable) {
        // Non-zero marks in the fields that must come back zero or empty, so that a field the
        // initialiser skips is noticed.
        slot.modelCode = 302;
        slot.doseStep = 50;
        slot.refresh = 2;
        std::strcpy(slot.versionText, "1.2");
        std::strcpy(slot.stateText, "x");
        slot.circuitChar = '5';
    }
    zorvad::initControllerTable();
    // Slot 0 is marked above but not checked, because controller addresses run from 1 to 16.
    for (int address = 1; address <= 16; ++address) {
        SCOPED_TRACE(address);
        const auto& slot = controllerTable[static_cast<std::size_t>(address)];
        EXPECT_EQ(slot.linkOk, 1);
        EXPECT_EQ(slot.extended, 0);
        EXPECT_EQ(slot.included, 1);
        EXPECT_GE(slot.skipCount, 0);
        EXPECT_LE(slot.skipCount, 5);
        // The limit steps up at address 5 and back down after 15: addresses 4 and 16 get 8, 5 and
        // 15 get 9.
        EXPECT_EQ(slot.skipLimit, address >= 5 && address <= 15 ? 9 : 8);
        EXPECT_EQ(slot.refresh, 0);
        EXPECT_EQ(slot.doseStep, 0);
        EXPECT_EQ(slot.modelCode, 0);
        EXPECT_STREQ(slot.versionText, "");
        EXPECT_STREQ(slot.stateText, "");
        EXPECT_EQ(slot.circuitChar, 0);
    }
}

TEST(ControllerTable, SkipCountsComeFromTheUnseededGeneratorInAddressOrder) {
    zorvad::resetRandom();
    int expected[17] = {};
    // One draw per address in rising order. An extra draw in the initialiser, or another order,
    // would shift the later values.
    for (int address = 1; address <= 16; ++address) expected[address] = zorvad::nextRandom() % 6;
    bool differ = false;
    // If all sixteen values were equal, the comparison below would pass for any address order.
    for (int address = 2; address <= 16; ++address) differ |= expected[address] != expected[1];
    ASSERT_TRUE(differ) << "the generator gives one value only";

    // The second round starts from an already filled table and must give the same counts after the
    // same reset.
    for (int run = 0; run < 2; ++run) {
        zorvad::resetRandom();
        zorvad::initControllerTable();
        for (int address = 1; address <= 16; ++address)
            EXPECT_EQ(controllerTable[static_cast<std::size_t>(address)].skipCount, expected[address])
                << "address " << address << ", run " << run;
    }
}

}  // namespace
