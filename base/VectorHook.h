// A hook on an interrupt vector: the handler it replaced, kept to chain to and to put back.
#pragma once

#include "pc/Interrupts.h"

namespace zorvad {

struct VectorHook {
    int vector;
    bool hooked = false;
    pc::InterruptHandler saved = nullptr;

    // Saves the current handler and installs `handler`; false when already hooked.
    bool hook(pc::InterruptHandler handler) {
        if (hooked) return false;
        saved = pc::getVector(vector);
        pc::setVector(vector, handler);
        hooked = true;
        return true;
    }
    // Puts the saved handler back; false when not hooked.
    bool unhook() {
        if (!hooked) return false;
        pc::setVector(vector, saved);
        hooked = false;
        return true;
    }
};

}  // namespace zorvad
