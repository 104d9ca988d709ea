// The mouse as the screens see it: driver state, position and left presses.
#pragma once

namespace zorvad {

// 0 no driver; 1 a driver answered; 2 or 3 its buttons, after the set-up at start.
extern int mouseState;
extern int mouseButtons;
extern int mouseColumn, mouseRow;
extern int pressColumn, pressRow, pressCount;

// What the start-up found: the driver's answer, then its button count.
void setMouseState(int state);

int readMouse();
int readLeftPresses();

void resetMouseState();

}  // namespace zorvad
