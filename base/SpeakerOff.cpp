/*
 * Clears the two bits by read-modify-write, keeping the other six.
 */
#include "base/SpeakerOff.h"

#include <cstdint>

#include "pc/IoPorts.h"

namespace zorvad {

void speakerOff() { pc::outb(pc::kSpeakerPort, static_cast<std::uint8_t>(pc::inb(pc::kSpeakerPort) & ~0x03)); }

}  // namespace zorvad
