/*
 * Asks the mouse driver for its state and keeps the answers, as 1-based text cells, in globals the
 * screens read. While mouseState is 0 both readers return 0 and leave the globals alone. The press
 * position is set only when readLeftPresses returns non-zero.
 */
#include "screen/Mouse.h"

#include "screen/MouseCalls.h"

namespace zorvad {

int mouseState = 0;
int mouseButtons = 0;
int mouseColumn = 0, mouseRow = 0;
int pressColumn = 0, pressRow = 0, pressCount = 0;

int readMouse() {
    if (mouseState == 0) return 0;
    const pc::Registers position = callMouseDriver(kMousePosition);
    mouseButtons = position.bx;
    mouseColumn = mouseCell(position.cx);
    mouseRow = mouseCell(position.dx);
    return position.bx;
}

int readLeftPresses() {
    if (mouseState == 0) return 0;
    // Refreshes the buttons only; mouseColumn and mouseRow still hold what readMouse last stored.
    mouseButtons = callMouseDriver(kMousePosition).bx;
    // Reading the press data also resets the driver's count.
    const pc::Registers presses = callMouseDriver(kMousePressData, 0);
    if (presses.bx == 0) return 0;
    pressColumn = mouseCell(presses.cx);
    pressRow = mouseCell(presses.dx);
    pressCount = presses.bx;
    return presses.bx;
}

void setMouseState(int state) { mouseState = state; }

void resetMouseState() {
    mouseState = 0;
    mouseButtons = 0;
    mouseColumn = mouseRow = 0;
    pressColumn = pressRow = pressCount = 0;
}

}  // namespace zorvad
