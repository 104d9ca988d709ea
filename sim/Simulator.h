// The controller simulator: up to 16 controllers on one line, the far end of the wire.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/ControllerOptions.h"

namespace sim {

using Nanoseconds = std::int64_t;

// Answers requests before the controllers do (zorvad-sim --replay): the bytes to put on the wire
// and when, from the request's last byte; nullopt leaves the request to the controllers.
class Responder {
public:
    struct Answer {
        std::vector<std::uint8_t> bytes;  // empty: silence
        Nanoseconds delay = 0;
    };
    virtual ~Responder() = default;
    virtual std::optional<Answer> answer(const std::array<std::uint8_t, 23>& request, Nanoseconds t) = 0;
};

class Simulator {
public:
    explicit Simulator(std::vector<ControllerConfig> controllers = defaultLine(), int baud = 9600);
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // A byte from the master, at time `t` on the caller's clock (monotonic, nanoseconds).
    void receive(std::uint8_t byte, Nanoseconds t);
    // Advances dispensing to time `t` and returns the reply bytes due by then, each with
    // the time its last bit leaves the wire, paced at the line speed.
    struct TimedByte {
        Nanoseconds at;
        std::uint8_t byte;
        bool echo = false;  // the master's own byte handed back (setEcho), not on the wire
    };
    std::vector<TimedByte> takeOutput(Nanoseconds t);
    // When the next reply byte is due, if any.
    std::optional<Nanoseconds> nextOutputTime() const;
    // Every reply byte queued, whatever its time: a line with no pacing hands a reply over whole.
    std::vector<TimedByte> drainOutput();

    int baud() const;
    void setBaud(int baud);
    // An echoing converter (two-wire RS-485 that hears itself): every byte the master sends comes
    // back to it as it passes, before any reply.
    void setEcho(bool on);
    // Inspection and injected events, for tests and the -v trace.
    int state(int address) const;      // 0 when no controller there
    int delivered(int address) const;  // millilitres so far
    void injectFailure(int address);   // state 6
    void setFault(int address, Fault fault);
    void setCircuits(int address, char circuits);  // reply byte 19 of "T": button and signal circuits

    // What the -v trace shows: a request frame taken in, a reply put on the wire (noise and
    // cut-offs included), or bytes the frame reader threw away.
    enum class TraceKind { In, Out, Skipped };
    using Trace = std::function<void(TraceKind, Nanoseconds, const std::vector<std::uint8_t>&)>;
    void setTrace(Trace trace);
    // Asked first about every request to an address (not the broadcast); nullptr none.
    void setResponder(Responder* responder);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sim
