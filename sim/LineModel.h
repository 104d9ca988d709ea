// How zorvad-sim's line carries the bytes between the master and the controllers: the wire's
// pace, and the master's adapter.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim {

// How the line carries the bytes between the master and the controllers.
struct LineModel {
    // The master's bytes take the wire's time (a pty); false on a device, whose UART paced them.
    bool paceInput = true;
    // False: no pacing at all, each reply in one write the moment it is ready, the master's
    // bytes in as they come.
    bool pacing = true;
    // The master's adapter hands the replies over in chunks of up to this many bytes, a partial
    // one after `latencyNs` of quiet; 1: each byte as the wire brings it.
    std::size_t chunk = 1;
    std::int64_t latencyNs = 16'000'000;
};

}  // namespace sim
