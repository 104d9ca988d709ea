// The INT 33h mouse driver's input side and its configuration.
#pragma once

#include <cstdint>

namespace pc::mouse {

enum class MouseType : std::uint8_t { Bus = 1, Serial = 2, InPort = 3, Ps2 = 4, Hp = 5 };

struct DriverConfig {
    MouseType type = MouseType::Ps2;
    int irq = 12;
    int buttons = 2;
    bool refusesDisable = false;  // function 1Fh answers FFFFh
};

// No driver at reset: INT 33h then leaves every register as it was.
void installDriver(const DriverConfig& config);
void removeDriver();
bool driverInstalled();

// Position in driver units (8 a cell: 0..639 across, 0..199 down).
void moveTo(int x, int y);
// A button went down or up (0 left, 1 right, 2 middle); left downs are counted.
void setButton(int button, bool down);

// For the renderer and tests.
bool cursorShown();     // show/hide nesting at 0
bool driverDisabled();  // switched off by function 1Fh
int hideCount();        // how far below shown

}  // namespace pc::mouse
