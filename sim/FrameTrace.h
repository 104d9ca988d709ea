// zorvad-sim's --verbose: every frame in and out, a line each, on a stream (standard error).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/Simulator.h"

namespace sim {

class FrameTrace {
public:
    // Times are counted from `start`.
    FrameTrace(std::FILE* stream, Nanoseconds start) : stream_(stream), start_(start) {}

    // One line; false once a line could not be written whole (a full disk, a file at its size
    // limit): then what got in of it is cut off again where the stream is a file, and nothing
    // more is written.
    bool write(Simulator::TraceKind kind, Nanoseconds t, const std::vector<std::uint8_t>& bytes);
    bool failed() const { return failed_; }
    // Any other line for the same stream, whole or not at all.
    bool writeLine(const std::string& line, std::string* reason = nullptr);
    // The system's reason for the failure.
    const std::string& problem() const { return problem_; }

private:
    std::FILE* stream_;
    Nanoseconds start_;
    bool failed_ = false;
    std::string problem_;
};

}  // namespace sim
