// A controller of the simulated line as a test sets one up: its address and kind, and the state at
// start and the dose step where the test cares.
#pragma once

#include "sim/ControllerOptions.h"

namespace testline {

inline sim::ControllerConfig controller(int address, sim::Kind kind, int state = 5, int stepMl = 10) {
    sim::ControllerConfig c;
    c.address = address;
    c.kind = kind;
    c.state = state;
    c.stepMl = stepMl;
    return c;
}

}  // namespace testline
