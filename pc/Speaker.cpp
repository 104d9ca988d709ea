// The speaker: PIT channel 2's square wave, gated by bits 0 and 1 of port 61h.
#include <cstdint>

#include "pc/IoPorts.h"
#include "pc/Machine.h"
#include "pc/Speaker.h"
#include "pc/internal/Devices.h"

namespace pc {
namespace {

constexpr std::uint8_t kGateBits = 0x03;

// Channel 2's counter as loaded through port 42h.
enum class Access : std::uint8_t { Latch = 0, LowOnly = 1, HighOnly = 2, LowThenHigh = 3 };

std::uint8_t port61 = 0;
Access access = Access::LowThenHigh;
bool expectHigh = false;
std::uint16_t pendingDivisor = 0;
std::uint32_t divisor = 0;  // 0: never loaded
bool toneOn = false;
int toneHz = 0;
int lastToneHz = 0;

int currentHz() { return static_cast<int>(kPitHz / divisor); }

// Tells the back end when the tone starts, stops or changes pitch.
void update() {
    bool on = (port61 & kGateBits) == kGateBits && divisor != 0;
    int hz = on ? currentHz() : 0;
    if (on == toneOn && hz == toneHz) return;
    toneOn = on;
    toneHz = hz;
    if (on) lastToneHz = hz;
    if (backend()) backend()->speaker(on, hz);
}

void load(std::uint16_t value) {
    divisor = value == 0 ? 0x10000u : value;  // 0 counts the full 65536
    update();
}

std::uint8_t readPort(std::uint16_t port) { return port == kSpeakerPort ? port61 : 0xFF; }

void writePort(std::uint16_t port, std::uint8_t value) {
    if (port == kSpeakerPort) {
        port61 = value;
        update();
    } else if (port == kPitControl) {
        if ((value >> 6) != 2) return;  // only channel 2 is the speaker's
        auto mode = static_cast<Access>((value >> 4) & 3);
        if (mode == Access::Latch) return;
        access = mode;
        expectHigh = false;
    } else if (port == kPitChannel2) {
        switch (access) {
            case Access::LowOnly: load(value); break;
            case Access::HighOnly: load(static_cast<std::uint16_t>(value << 8)); break;
            default:
                if (!expectHigh) {
                    pendingDivisor = value;
                    expectHigh = true;
                } else {
                    expectHigh = false;
                    load(static_cast<std::uint16_t>(pendingDivisor | (value << 8)));
                }
        }
    }
}

}  // namespace

namespace speaker {

bool sounding() { return toneOn; }
int frequency() { return lastToneHz; }

}  // namespace speaker

namespace detail {

void resetSpeaker() {
    if (toneOn && backend()) backend()->speaker(false, 0);
    port61 = 0;
    access = Access::LowThenHigh;
    expectHigh = false;
    pendingDivisor = 0;
    divisor = 0;
    toneOn = false;
    toneHz = 0;
    lastToneHz = 0;
    mapPorts(kPitChannel2, 2, {readPort, writePort});  // 42h, 43h
    mapPorts(kSpeakerPort, 1, {readPort, writePort});
}

}  // namespace detail
}  // namespace pc
