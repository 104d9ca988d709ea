// The 8259 at ports 20h/21h: request, mask and in-service registers, priority 0 highest.
#include <cstdint>

#include "pc/IoPorts.h"
#include "pc/Pic.h"
#include "pc/internal/Devices.h"

namespace pc {
namespace {

// Timer and keyboard run from power-on; the COM lines wait until the program unmasks them.
constexpr std::uint8_t kMaskAtReset = 0xFC;

constexpr std::uint8_t kNonSpecificEoi = 0x20;
constexpr std::uint8_t kSpecificEoi = 0x60;  // low three bits name the line
constexpr std::uint8_t kReadIrr = 0x0A;
constexpr std::uint8_t kReadIsr = 0x0B;

std::uint8_t requests = 0;   // IRR
std::uint8_t inService = 0;  // ISR
std::uint8_t mask = kMaskAtReset;
bool readInService = false;  // OCW3: what a read of port 20h returns

std::uint8_t lowestBit(std::uint8_t bits) { return static_cast<std::uint8_t>(bits & -bits); }

std::uint8_t readPic(std::uint16_t port) {
    if (port == kPicMask) return mask;
    return readInService ? inService : requests;
}

void writePic(std::uint16_t port, std::uint8_t value) {
    if (port == kPicMask) {
        mask = value;
        return;
    }
    if (value == kNonSpecificEoi) {
        inService = static_cast<std::uint8_t>(inService & ~lowestBit(inService));
    } else if ((value & 0xF8) == kSpecificEoi) {
        inService = static_cast<std::uint8_t>(inService & ~(1u << (value & 7)));
    } else if (value == kReadIrr || value == kReadIsr) {
        readInService = value == kReadIsr;
    }
    // Initialisation words are not needed: the vectors stay at 08h..0Fh.
}

}  // namespace

void raiseIrq(int line) {
    if (line < 0 || line > 7) return;
    requests = static_cast<std::uint8_t>(requests | (1u << line));
}

bool irqPending(int line) { return line >= 0 && line <= 7 && (requests & (1u << line)) != 0; }

namespace detail {

int acknowledgeIrq() {
    auto candidates = static_cast<std::uint8_t>(requests & ~mask);
    if (candidates == 0) return -1;
    std::uint8_t best = lowestBit(candidates);
    // A line in service holds back itself and every line of lower priority.
    std::uint8_t served = lowestBit(inService);
    if (served != 0 && best >= served) return -1;
    requests = static_cast<std::uint8_t>(requests & ~best);
    inService = static_cast<std::uint8_t>(inService | best);
    int line = 0;
    while ((best >> line) != 1) ++line;
    return line;
}

void resetPic() {
    requests = 0;
    inService = 0;
    mask = kMaskAtReset;
    readInService = false;
    mapPorts(kPicCommand, 2, {readPic, writePic});
}

}  // namespace detail
}  // namespace pc
