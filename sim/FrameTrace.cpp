#include "sim/FrameTrace.h"

#include "pc/HostFile.h"

namespace sim {

bool FrameTrace::write(Simulator::TraceKind kind, Nanoseconds t, const std::vector<std::uint8_t>& bytes) {
    if (failed_) return false;
    static constexpr const char* kLabels[] = {"in  ", "out ", "skip"};
    char head[48];
    const double seconds = static_cast<double>(t - start_) / 1e9;
    std::snprintf(head, sizeof head, "%10.6f %s", seconds, kLabels[static_cast<int>(kind)]);
    std::string line = head;
    char cell[8];
    for (std::uint8_t b : bytes) {
        std::snprintf(cell, sizeof cell, " %02X", b);
        line += cell;
    }
    line += '\n';
    if (writeLine(line, &problem_)) return true;
    failed_ = true;
    if (problem_.empty()) problem_ = "запись не идёт";
    return false;
}

bool FrameTrace::writeLine(const std::string& line, std::string* reason) {
    // Where the stream is a file, the line's start, to cut a half-written line off again.
    const long at = std::ftell(stream_);
    if (pc::writeToFile(stream_, line.data(), line.size(), reason)) return true;
    // Cut, and written from there on: a file stays without a hole.
    if (at >= 0 && pc::cutFile(stream_, at)) std::fseek(stream_, at, SEEK_SET);
    return false;
}

}  // namespace sim
