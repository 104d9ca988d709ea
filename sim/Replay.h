// zorvad-sim --replay FILE: the controllers of a recorded line answer as they did. Each request
// gets the answer its controller gave to the same request in the capture (the same address,
// command and numbers): the next one in the order recorded when there were several, then the last
// one again; after the delay recorded for it, with its faults (a wrong check byte, a reply cut
// short, noise, a late reply, silence). A request the capture never saw is left to the fallback
// controllers, if any.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/Frame.h"
#include "sim/Simulator.h"

namespace capture {
class CaptureReader;
}  // namespace capture

namespace sim {

// One request of the capture and what came back to it.
struct RecordedExchange {
    long number = 0;  // 1, 2, ... in the capture's order
    Frame request{};
    std::int64_t requestAt = 0;       // its last byte, nanoseconds from the capture's first byte
    std::vector<std::uint8_t> reply;  // every byte that answered it; empty: silence
    Nanoseconds delay = 0;            // from the request's last byte to the answer's first
    bool timed = true;                // false: the capture has no times (the delay is made up)
    // It came while a reply was still on the wire, so its controller never took it in: the
    // replaying line loses it the same way, and it takes no turn.
    bool lost = false;
};

class ReplayTable : public Responder {
public:
    // Reads the capture at `path` (any format the monitor reads); `baud` the line's speed where the
    // file does not give it. An error message (Russian, UTF-8) when it cannot be used.
    std::optional<std::string> load(const std::string& path, int baud);
    // The same from a capture's bytes in memory.
    std::optional<std::string> loadBytes(const std::string& bytes, int baud);

    // Which recorded exchange answers `request`, taken in turn; nullptr when the capture never saw it.
    const RecordedExchange* choose(const Frame& request);
    std::optional<Answer> answer(const Frame& request, Nanoseconds t) override;

    // -v: for each request, which exchange answered it.
    using Report = std::function<void(const std::string& line)>;
    void setReport(Report report) { report_ = std::move(report); }
    long exchanges() const { return static_cast<long>(exchanges_.size()); }
    const std::vector<RecordedExchange>& recorded() const { return exchanges_; }

private:
    struct Turns {
        std::vector<std::size_t> exchanges;  // indices into exchanges_, in the capture's order
        std::size_t next = 0;
    };
    // Address, command and numbers: bytes 1..16 of the request.
    using Key = std::string;
    static Key keyOf(const Frame& request);
    std::optional<std::string> build(capture::CaptureReader& reader, int baud);

    std::vector<RecordedExchange> exchanges_;
    std::map<Key, Turns> turns_;
    Report report_;
};

}  // namespace sim
