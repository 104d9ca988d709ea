// zorvad-sim's serving loop: the simulator on its end of the wire, with the wire's pace both ways,
// the master's adapter, and the tap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/AdapterChunks.h"
#include "sim/LineEnd.h"
#include "sim/LineModel.h"
#include "sim/Simulator.h"
#include "sim/Tap.h"
#include "sim/WireInput.h"

namespace sim {

class SimServer {
public:
    SimServer(Simulator& simulator, LineEnd& end, const LineModel& model, Tap* tap = nullptr);

    enum class Ended { Stopped, Failed };
    // Serves until a stop is asked for or the line fails (the end's problem() says why).
    Ended run();

    // The master's bytes lost for coming faster than the wire carries them.
    std::uint64_t droppedInput() const { return input_.dropped(); }

private:
    void pass(std::int64_t now);
    void handOut(const Simulator::TimedByte& out);
    std::int64_t nextDue(std::int64_t now) const;
    std::optional<std::int64_t> unpacedReplyDue() const;

    Simulator& simulator_;
    LineEnd& end_;
    LineModel model_;
    Tap* tap_;
    WireInput input_;
    AdapterChunks adapter_;
    std::int64_t characterNs_;
    std::vector<std::uint8_t> passed_;  // what passes the wire in one pass, in order, for the tap
};

}  // namespace sim
