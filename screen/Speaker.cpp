#include "screen/Speaker.h"

#include <algorithm>
#include <cstdint>

#include "base/SpeakerOff.h"
#include "pc/IoPorts.h"

namespace zorvad {
namespace {

constexpr int kLowestTone = 18;             // lower ones would need a divisor beyond 16 bits
constexpr std::uint8_t kSquareWave = 0xB6;  // channel 2, low then high byte, mode 3, binary
constexpr std::uint8_t kSpeakerGates = 0x03;
// The program's tones have always been timed from this rounded clock, not the PIT's exact 1193182 Hz.
constexpr std::int64_t kToneClock = 1193180;

}  // namespace

void startTone(int frequency) {
    if (frequency <= kLowestTone) return;
    // At least 1: a divisor of 0 would mean the lowest tone, not the highest.
    const std::int64_t divisor = std::max<std::int64_t>(1, kToneClock / frequency);
    pc::outb(pc::kPitControl, kSquareWave);
    pc::outb(pc::kPitChannel2, static_cast<std::uint8_t>(divisor & 0xFF));
    pc::outb(pc::kPitChannel2, static_cast<std::uint8_t>(divisor >> 8));
    pc::outb(pc::kSpeakerPort, static_cast<std::uint8_t>(pc::inb(pc::kSpeakerPort) | kSpeakerGates));
}

void stopTone() { speakerOff(); }

}  // namespace zorvad
