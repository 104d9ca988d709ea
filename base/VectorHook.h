// A hook on an interrupt vector: the handler it replaced, kept to chain to and to put back.
#pragma once

#include "pc/Interrupts.h"

namespace zorvad {

struct VectorHook {
    int vector;
    pc::InterruptHandler handler;
    pc::InterruptHandler saved = nullptr;

    // Hooked while the handler is on the vector: the vector table is the record, so a machine
    // started afresh finds nothing hooked.
    bool hooked() const { return pc::getVector(vector) == handler; }
    // Saves the current handler and installs ours; false when already hooked.
    bool hook() {
        if (hooked()) return false;
        saved = pc::getVector(vector);
        pc::setVector(vector, handler);
        return true;
    }
    // Puts the saved handler back; false when not hooked.
    bool unhook() {
        if (!hooked()) return false;
        pc::setVector(vector, saved);
        return true;
    }
};

}  // namespace zorvad
