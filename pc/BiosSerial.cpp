// BIOS serial service INT 14h, functions 00h-04h, through the UART registers.
#include <array>

#include "pc/Clock.h"
#include "pc/IoPorts.h"
#include "pc/Registers.h"
#include "pc/Schedule.h"
#include "pc/internal/Devices.h"
#include "pc/internal/Serial.h"

namespace pc {
namespace {

using namespace uart;

// Baud codes of function 00h (AL bits 7-5) and of function 04h (CL) as divisors.
constexpr std::array<std::uint16_t, 9> kDivisors = {
    1047,  // 110
    768,   // 150
    384,   // 300
    192,   // 600
    96,    // 1200
    48,    // 2400
    24,    // 4800
    12,    // 9600
    6,     // 19200, extended initialise only
};
// Function 04h parity codes (BH): none, odd, even, stick odd, stick even.
constexpr std::array<std::uint8_t, 5> kParityBits = {0x00, 0x08, 0x18, 0x28, 0x38};

constexpr std::uint8_t kTimedOut = 0x80;
constexpr std::uint8_t kReceiveErrors = kLsrOverrun | kLsrParity | kLsrFraming | kLsrBreak;
constexpr std::uint8_t kBreakBit = 0x40;
constexpr Nanoseconds kWaitLimit = kSecond;

// Sets the divisor and the line format, interrupts off, as the BIOS does.
void initialise(std::uint16_t base, std::uint16_t divisor, std::uint8_t lineControl) {
    outb(static_cast<std::uint16_t>(base + kLcr), kLcrDlab);
    outb(static_cast<std::uint16_t>(base + kData), static_cast<std::uint8_t>(divisor & 0xFF));
    outb(static_cast<std::uint16_t>(base + kIer), static_cast<std::uint8_t>(divisor >> 8));
    outb(static_cast<std::uint16_t>(base + kLcr), static_cast<std::uint8_t>(lineControl & ~kLcrDlab));
    outb(static_cast<std::uint16_t>(base + kIer), 0);
}

void reportStatus(std::uint16_t base, Registers& regs) {
    regs.ah = inb(static_cast<std::uint16_t>(base + kLsr));
    regs.al = inb(static_cast<std::uint16_t>(base + kMsr));
}

// Waits until LSR shows one of `bits`, at most kWaitLimit of machine time. Device events run
// meanwhile, and interrupts are delivered only when they are enabled. Returns the LSR with
// every error bit seen on the way, and kTimedOut added when the wait ran out.
std::uint8_t waitForStatus(int com, std::uint16_t base, std::uint8_t bits) {
    Nanoseconds deadline = machineTime() + kWaitLimit;
    // Something is always due at the deadline, so the pump never sleeps past it.
    struct WakeUp {
        EventId id;
        ~WakeUp() { cancel(id); }
    } wakeUp{schedule(deadline, [] {})};
    std::uint8_t seen = 0;
    for (;;) {
        if (!present(com)) return kTimedOut;
        std::uint8_t status = inb(static_cast<std::uint16_t>(base + kLsr));
        seen |= status & kReceiveErrors;
        if (status & bits) return static_cast<std::uint8_t>(status | seen);
        if (machineTime() >= deadline || !detail::pump(true))
            return static_cast<std::uint8_t>(status | seen | kTimedOut);
    }
}

void initialisePort(int, std::uint16_t base, Registers& regs) {
    initialise(base, kDivisors[regs.al >> 5], regs.al & 0x1F);
    reportStatus(base, regs);
}

void sendCharacter(int com, std::uint16_t base, Registers& regs) {
    std::uint8_t status = waitForStatus(com, base, kLsrThre);
    if (!(status & kTimedOut)) outb(static_cast<std::uint16_t>(base + kData), regs.al);
    // Bit 7 of the LSR is a FIFO error flag; here it means the time-out alone.
    regs.ah = (status & kTimedOut) ? status : static_cast<std::uint8_t>(status & ~kTimedOut);
}

void receiveCharacter(int com, std::uint16_t base, Registers& regs) {
    std::uint8_t status = waitForStatus(com, base, kLsrDataReady);
    if (status & kTimedOut) {
        regs.al = 0;
        regs.ah = static_cast<std::uint8_t>(kTimedOut | (status & kReceiveErrors));
        return;
    }
    regs.al = inb(static_cast<std::uint16_t>(base + kData));
    regs.ah = status & kReceiveErrors;
}

void portStatus(int, std::uint16_t base, Registers& regs) { reportStatus(base, regs); }

void extendedInitialise(int, std::uint16_t base, Registers& regs) {
    // Unknown codes keep the speed and mean no parity, as far as they can be read.
    std::uint16_t divisor = 0;
    if (regs.cl < kDivisors.size()) {
        divisor = kDivisors[regs.cl];
    } else {
        outb(static_cast<std::uint16_t>(base + kLcr), kLcrDlab);
        divisor = static_cast<std::uint16_t>(inb(static_cast<std::uint16_t>(base + kData)) |
                                             (inb(static_cast<std::uint16_t>(base + kIer)) << 8));
    }
    std::uint8_t parity = regs.bh < kParityBits.size() ? kParityBits[regs.bh] : 0;
    auto lineControl = static_cast<std::uint8_t>((regs.ch & 0x03) | ((regs.bl & 0x01) << 2) | parity |
                                                 ((regs.al & 0x01) ? kBreakBit : 0));
    initialise(base, divisor, lineControl);
    reportStatus(base, regs);
}

using Function = void (*)(int com, std::uint16_t base, Registers& regs);
constexpr std::array<Function, 5> kFunctions = {
    initialisePort, sendCharacter, receiveCharacter, portStatus, extendedInitialise,
};

}  // namespace

namespace detail {

void serialService(Registers& regs) {
    if (regs.ah >= kFunctions.size()) return;
    Function function = kFunctions[regs.ah];
    int com = regs.dx;
    if (regs.dx > 1 || !present(com)) {
        // The set-up still reaches the chip, for a device that comes later.
        if (regs.dx <= 1 && (function == initialisePort || function == extendedInitialise)) {
            Registers set = regs;
            function(com, baseOf(com), set);
        }
        // No device there: time-out at once. A character to send stays in AL.
        if (function != sendCharacter) regs.al = 0;
        regs.ah = kTimedOut;
        return;
    }
    function(com, baseOf(com), regs);
}

}  // namespace detail
}  // namespace pc
