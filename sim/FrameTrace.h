// zorvad-sim -v: each frame taken in, put on the wire or thrown away, in hex on standard error.
#pragma once

#include <cstdint>

#include "sim/Simulator.h"

namespace sim {

// Traces `simulator`'s frames, timed in seconds from `start` on its clock.
void traceToStandardError(Simulator& simulator, std::int64_t start);

}  // namespace sim
