// A capture played to the monitor's framing, pairing and views as if it were the line: each
// record's bytes at the times the file gives them, one character apart at the line's speed.
#pragma once

#include <memory>
#include <string>

#include "capture/CaptureReader.h"
#include "cli/Diagnostics.h"
#include "cli/record/EventClock.h"

namespace zorvad::cli {

// The times made up for a record with none (the exchange log): a request a tick after the one
// before, a reply right after its request.
inline constexpr pc::Nanoseconds kMadeUpTick = 55 * pc::kMillisecond;

// True when the two names lead to one existing file: a capture is never written over while read.
bool sameFile(const std::string& a, const std::string& b);

class RecordedLine {
public:
    // `baud`: the line's speed where the file does not give it. `keepWays`: each frame goes the way
    // the file says (convert); otherwise a pcap's line is heard as the monitor heard it, its pairing
    // telling the ways again.
    RecordedLine(capture::CaptureReader& reader, int baud, bool keepWays);
    // Reads the first record: false when the file has none or breaks at once (what: problem()).
    bool start();
    // The clock of the capture's events; `madeUp` gives a record with no times the made-up ones
    // (convert) instead of none (the monitor).
    EventClock clock(bool madeUp) const;
    // Plays every record, then lets the line go quiet: true at the end of the file, false when it
    // breaks off (problem() says where).
    bool play(Diagnostics& diagnostics);
    const std::string& problem() const { return problem_; }
    bool empty() const { return empty_; }

private:
    void feed(const capture::Record& record, Diagnostics& diagnostics);
    capture::CaptureReader& reader_;
    pc::Nanoseconds character_;
    bool keepWays_;
    capture::Record first_;
    bool empty_ = false;
    bool broken_ = false;
    pc::Nanoseconds start_ = 0;
    pc::Nanoseconds last_ = 0;          // the last byte fed
    pc::Nanoseconds requestStart_ = 0;  // made-up times: the last request's first byte
    bool fed_ = false;
    std::string problem_;
};

// For convert and monitor --read: the capture at `path` opened, and its line started; nullptr and
// false with the reason written to `io`.
std::unique_ptr<capture::CaptureReader> openCapture(const std::string& path, ClientIo& io);
bool startCapture(RecordedLine& line, const std::string& path, ClientIo& io);

}  // namespace zorvad::cli
