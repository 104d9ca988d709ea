// The speaker behind PIT channel 2 and port 61h.
#include <gtest/gtest.h>

#include "pc/IoPorts.h"
#include "pc/Speaker.h"
#include "pc/TestMachine.h"

namespace pc {
namespace {

void loadDivisor(std::uint16_t divisor) {
    outb(kPitControl, 0xB6);  // channel 2, low then high byte, square wave
    outb(kPitChannel2, static_cast<std::uint8_t>(divisor & 0xFF));
    outb(kPitChannel2, static_cast<std::uint8_t>(divisor >> 8));
}

void gate(bool on) {
    std::uint8_t value = inb(kSpeakerPort);
    outb(kSpeakerPort, static_cast<std::uint8_t>(on ? value | 3 : value & ~3));
}

TEST(Speaker, SoundsOnlyWithBothGateBitsAndADivisor) {
    TestMachine m;
    EXPECT_FALSE(speaker::sounding());
    gate(true);
    EXPECT_FALSE(speaker::sounding());  // no divisor loaded yet
    gate(false);
    loadDivisor(1193182 / 880);
    outb(kSpeakerPort, 0x01);  // one bit alone is silent
    EXPECT_FALSE(speaker::sounding());
    EXPECT_EQ(inb(kSpeakerPort), 0x01);
    gate(true);
    EXPECT_TRUE(speaker::sounding());
    EXPECT_EQ(speaker::frequency(), 880);
    EXPECT_EQ(m.bellCount(), 1);
    gate(false);
    EXPECT_FALSE(speaker::sounding());
    EXPECT_EQ(speaker::frequency(), 880);  // the last tone started
    EXPECT_EQ(inb(kSpeakerPort), 0x00);
}

TEST(Speaker, NewPitchWhileSoundingIsNotANewBell) {
    TestMachine m;
    loadDivisor(1193182 / 440);
    gate(true);
    loadDivisor(1193182 / 1000);
    EXPECT_TRUE(speaker::sounding());
    EXPECT_EQ(speaker::frequency(), 1000);
    EXPECT_EQ(m.bellCount(), 1);
    gate(false);
    gate(true);
    EXPECT_EQ(m.bellCount(), 2);
    loadDivisor(0);  // counts 65536: the lowest tone
    EXPECT_EQ(speaker::frequency(), 18);
}

}  // namespace
}  // namespace pc
