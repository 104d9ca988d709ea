/*
 * Passes a function number and bx to the mouse interrupt and returns the resulting registers; only
 * the cursor calls check mouseState first.
 */
#include "screen/MouseCalls.h"

#include "pc/Interrupts.h"
#include "screen/Mouse.h"

namespace zorvad {

pc::Registers callMouseDriver(std::uint16_t function, std::uint16_t bx) {
    pc::Registers regs;
    regs.ax = function;
    regs.bx = bx;
    pc::callService(pc::kVectorMouse, regs);
    return regs;
}

void hideMouseCursor() {
    if (mouseState != 0) callMouseDriver(kMouseHideCursor);
}

void showMouseCursor() {
    if (mouseState != 0) callMouseDriver(kMouseShowCursor);
}

}  // namespace zorvad
