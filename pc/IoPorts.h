// Port I/O on the PC's I/O space: the UARTs, the 8259, PIT channel 2 and port 61h.
#pragma once

#include <cstdint>

#include "pc/Clock.h"

namespace pc {

std::uint8_t inb(std::uint16_t port);
void outb(std::uint16_t port, std::uint8_t value);

inline constexpr std::uint16_t kPicCommand = 0x20;
inline constexpr std::uint16_t kPicMask = 0x21;
inline constexpr std::uint16_t kPitChannel2 = 0x42;
inline constexpr std::uint16_t kPitControl = 0x43;
inline constexpr std::uint16_t kSpeakerPort = 0x61;
// The PIT's input clock in hertz: the timer channels and the speaker's count down from it.
inline constexpr std::int64_t kPitHz = 1193182;
// Channel 0 counts the whole 65536 as the BIOS leaves it: a timer tick (IRQ0) every 65536 periods.
inline constexpr std::int64_t kTimerTickDivisor = 65536;
// What `ticks` timer ticks take, to the nanosecond below; for counts below 140000, which stay in range.
constexpr Nanoseconds timerTicksTime(std::int64_t ticks) { return ticks * kTimerTickDivisor * kSecond / kPitHz; }
inline constexpr std::uint16_t kCom1Base = 0x3F8;
inline constexpr std::uint16_t kCom2Base = 0x2F8;

}  // namespace pc
