// The BIOS key buffer, INT 16h, INT 21h function 08h and Ctrl-Break.
#include <gtest/gtest.h>

#include <vector>

#include "pc/Clock.h"
#include "pc/Interrupts.h"
#include "pc/Keyboard.h"
#include "pc/Registers.h"
#include "pc/TestMachine.h"

namespace pc {
namespace {

// Puts keys into the BIOS buffer, directly or through the test machine, and takes them out again
// through the INT 16h and INT 21h services. A BIOS key is one word with the scan code in the high
// byte and the character in the low byte, while the DOS read hands out single bytes. Reads and
// polls also move virtual time and deliver a pending Ctrl-Break, which the later tests rely on.
std::uint16_t biosRead() {
    Registers r;
    r.ah = 0x00;
    callService(kVectorKeyboard, r);
    return r.ax;
}

// The service answers through the zero flag, set when no key waits. key is overwritten either way
// and means something only when the result is true.
bool biosPeek(std::uint16_t& key) {
    Registers r;
    r.ah = 0x01;
    callService(kVectorKeyboard, r);
    key = r.ax;
    return !r.zeroFlag;
}

std::uint8_t dosRead() {
    Registers r;
    r.ah = 0x08;
    callService(kVectorDos, r);
    return r.al;
}

int breaks = 0;
void countBreak() { ++breaks; }

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override { breaks = 0; }
    TestMachine m;
};

TEST_F(Keyboard, PeekLeavesTheKeyReadTakesIt) {
    std::uint16_t key = 0;
    EXPECT_FALSE(biosPeek(key));
    keyboard::pushKey('a', 0x1E);
    keyboard::pushKey(0, 59);
    ASSERT_TRUE(biosPeek(key));
    // Scan code 0x1E above the character 0x61, 'a'.
    EXPECT_EQ(key, 0x1E61);
    ASSERT_TRUE(biosPeek(key));
    EXPECT_EQ(key, 0x1E61);
    EXPECT_EQ(biosRead(), 0x1E61);
    EXPECT_EQ(biosRead(), 59 << 8);
    EXPECT_FALSE(keyboard::keyWaiting());
}

TEST_F(Keyboard, FullBufferDropsFurtherKeys) {
    // With scan code 0 the word read back equals the character. The expected run starts at 'A', so
    // a full buffer refuses new keys and keeps the old ones.
    for (int i = 0; i < 20; ++i) keyboard::pushKey(static_cast<std::uint8_t>('A' + i), 0);
    std::vector<int> got;
    while (keyboard::keyWaiting()) got.push_back(biosRead());
    ASSERT_EQ(got.size(), static_cast<std::size_t>(keyboard::kBufferKeys));
    for (int i = 0; i < keyboard::kBufferKeys; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], 'A' + i);
    // The ring keeps working after it wrapped.
    keyboard::pushKey('z', 0);
    EXPECT_EQ(biosRead(), 'z');
}

TEST_F(Keyboard, KeyOfAllZeroBitsIsNeverStored) {
    keyboard::pushKey(0, 0);
    EXPECT_FALSE(keyboard::keyWaiting());
}

TEST_F(Keyboard, DosReadGivesExtendedKeysInTwoCalls) {
    m.extendedKey(59);  // F1
    m.key(0xE0);        // CP866 "р", not an extended prefix
    m.typeText("Да");
    EXPECT_EQ(dosRead(), 0);
    EXPECT_EQ(dosRead(), 59);
    EXPECT_EQ(dosRead(), 0xE0);
    EXPECT_EQ(dosRead(), 0x84);
    EXPECT_EQ(dosRead(), 0xA0);
}

TEST_F(Keyboard, ReadsWaitForAKeyOnVirtualTime) {
    m.after(1 * kSecond, [&] { m.key('x'); });
    m.after(3 * kSecond, [&] { m.extendedKey(68); });
    m.run([] {
        EXPECT_EQ(dosRead(), 'x');
        EXPECT_EQ(machineTime(), 1 * kSecond);
        // The BIOS read gives an extended key in one word with a zero character byte, where the
        // DOS read would need two calls.
        EXPECT_EQ(biosRead(), 68 << 8);
        EXPECT_EQ(machineTime(), 3 * kSecond);
    });
}

TEST_F(Keyboard, PollingLoopSeesALateKey) {
    m.after(5 * kSecond, [&] { m.key('q'); });
    m.run([] {
        std::uint16_t key = 0;
        // The loop body is empty, so the peek itself has to move virtual time; otherwise the key
        // planned for 5 s would never arrive.
        while (!biosPeek(key)) {
        }
        EXPECT_EQ(key, 'q');
    });
    EXPECT_GE(machineTime(), 5 * kSecond);
    EXPECT_LT(machineTime(), 5 * kSecond + 60 * kMillisecond);
}

TEST_F(Keyboard, CtrlBreakEmptiesTheBufferAndWaitsForADeliveryPoint) {
    setVector(kVectorCtrlBreak, countBreak);
    m.key('a');
    disableInterrupts();
    m.ctrlBreak();
    // The buffer is emptied at once, even though the handler has to wait for the interrupt flag.
    EXPECT_FALSE(keyboard::keyWaiting());
    m.run([] { halt(); });  // interrupts are off: nothing yet
    EXPECT_EQ(breaks, 0);
    enableInterrupts();
    EXPECT_EQ(breaks, 1);
    m.ctrlBreak();
    std::uint16_t key = 0;
    biosPeek(key);  // a poll is a delivery point
    EXPECT_EQ(breaks, 2);
}

TEST_F(Keyboard, CtrlBreakUnhookedIsIgnoredByAWaitingRead) {
    m.after(1 * kSecond, [&] { m.ctrlBreak(); });
    m.after(2 * kSecond, [&] { m.key('k'); });
    m.run([] { EXPECT_EQ(dosRead(), 'k'); });
    // The break at 1 s neither ends the read nor supplies a byte; the key at 2 s does.
    EXPECT_EQ(machineTime(), 2 * kSecond);
}

}  // namespace
}  // namespace pc
