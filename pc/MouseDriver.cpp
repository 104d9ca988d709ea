// The INT 33h mouse driver: position, buttons, press counters, cursor show/hide, disable/enable.
#include <array>
#include <climits>
#include <cstddef>

#include "pc/Interrupts.h"
#include "pc/MouseDriver.h"
#include "pc/Registers.h"
#include "pc/internal/Devices.h"

namespace pc::mouse {
namespace {

// Input from the host arrives through moveTo and setButton, which update the shared position,
// button bits and press records. The program reads that state through mouseService, which finds
// the handler for the function number in AX and lets it fill the registers in place. Nothing is
// recorded or answered until installDriver has run, and it starts each driver from a clean state.
constexpr int kMaxX = 639;
constexpr int kMaxY = 199;
constexpr int kButtons = 3;  // left, right, middle
constexpr std::uint16_t kDone = 0xFFFF;
constexpr std::uint16_t kVersion = 0x0800;
constexpr std::uint16_t kMaxPresses = 0xFFFF;

struct PressRecord {
    std::uint16_t count = 0;
    int x = 0;
    int y = 0;
};

bool installed = false;
DriverConfig config;
int x = 0;
int y = 0;
std::uint16_t buttons = 0;
std::array<PressRecord, kButtons> presses{};
int showCount = -1;  // 0 shows the cursor; each hide takes it one lower
bool disabled = false;

int clampTo(int value, int high) { return value < 0 ? 0 : value > high ? high : value; }

// Position, held buttons and the disabled flag survive this; only resetMouse clears those too.
void softwareReset() {
    showCount = -1;
    presses = {};
}

void reset(Registers& regs) {
    softwareReset();
    regs.ax = kDone;
    regs.bx = static_cast<std::uint16_t>(config.buttons);
}

// Stops at 0, so surplus shows are not saved up: show, show, hide ends at -1, hidden.
void showCursor(Registers&) {
    if (showCount < 0) ++showCount;
}

void hideCursor(Registers&) {
    // The guard keeps the decrement from overflowing a signed int.
    if (showCount > INT_MIN) --showCount;
}

void positionAndButtons(Registers& regs) {
    regs.bx = disabled ? 0 : buttons;
    regs.cx = static_cast<std::uint16_t>(x);
    regs.dx = static_cast<std::uint16_t>(y);
}

void pressData(Registers& regs) {
    // Press counts are what polling loops watch: let time and input move on, as a key poll does.
    idlePoll();
    std::uint16_t button = regs.bx;
    regs.ax = disabled ? 0 : buttons;
    if (button >= kButtons) {
        regs.bx = 0;
        return;
    }
    // Reading takes the count but leaves the position, so a second call without a new press gives
    // 0 presses at the same place.
    PressRecord& record = presses[button];
    regs.bx = record.count;
    regs.cx = static_cast<std::uint16_t>(record.x);
    regs.dx = static_cast<std::uint16_t>(record.y);
    record.count = 0;
}

// When it succeeds AX still holds 1Fh, the number it was called with; FFFFh tells the caller that
// the driver stays on.
void disableDriver(Registers& regs) {
    if (config.refusesDisable) {
        regs.ax = kDone;
        return;
    }
    disabled = true;
}

void enableDriver(Registers&) { disabled = false; }

void softwareResetCall(Registers& regs) {
    softwareReset();
    regs.ax = kDone;
    regs.bx = static_cast<std::uint16_t>(config.buttons);
}

void versionTypeIrq(Registers& regs) {
    // With the default configuration CX becomes 040Ch: type 4 in CH, IRQ 12 in CL.
    regs.bx = kVersion;
    regs.ch = static_cast<std::uint8_t>(config.type);
    regs.cl = static_cast<std::uint8_t>(config.irq);
}

struct Function {
    std::uint16_t number;
    void (*run)(Registers&);
};

constexpr std::array<Function, 9> kFunctions{{
    {0x00, reset},
    {0x01, showCursor},
    {0x02, hideCursor},
    {0x03, positionAndButtons},
    {0x05, pressData},
    {0x1F, disableDriver},
    {0x20, enableDriver},
    {0x21, softwareResetCall},
    {0x24, versionTypeIrq},
}};

}  // namespace

void installDriver(const DriverConfig& newConfig) {
    // The reset must come first, since it also clears the installed flag and the configuration set
    // below.
    detail::resetMouse();
    installed = true;
    config = newConfig;
}

void removeDriver() { installed = false; }

bool driverInstalled() { return installed; }

void moveTo(int newX, int newY) {
    if (!installed) return;
    // Off-screen positions stick to the edge: (700, -5) becomes (639, 0).
    x = clampTo(newX, kMaxX);
    y = clampTo(newY, kMaxY);
}

void setButton(int button, bool down) {
    if (!installed || button < 0 || button >= kButtons) return;
    auto bit = static_cast<std::uint16_t>(1u << button);
    bool wasDown = (buttons & bit) != 0;
    // Tracked even while disabled, so a button held across function 20h is reported again, though
    // its press was not counted.
    buttons = down ? (buttons | bit) : (buttons & ~bit);
    // Switched off by function 1Fh, the driver counts no presses and reports no buttons.
    if (!down || wasDown || disabled) return;
    PressRecord& record = presses[static_cast<std::size_t>(button)];
    if (record.count < kMaxPresses) ++record.count;
    record.x = x;
    record.y = y;
}

bool cursorShown() { return installed && !disabled && showCount == 0; }

bool driverDisabled() { return disabled; }

int hideCount() { return showCount >= 0 ? 0 : -showCount; }

}  // namespace pc::mouse

namespace pc::detail {

void mouseService(Registers& regs) {
    // Without a driver the vector leads nowhere and every register comes back as it went.
    if (!mouse::installed) return;
    // A number not in the table changes no register.
    for (const auto& function : mouse::kFunctions)
        if (function.number == regs.ax) {
            function.run(regs);
            return;
        }
}

void resetMouse() {
    mouse::installed = false;
    mouse::config = {};
    mouse::x = mouse::y = 0;
    mouse::buttons = 0;
    mouse::presses = {};
    mouse::showCount = -1;
    mouse::disabled = false;
}

}  // namespace pc::detail
