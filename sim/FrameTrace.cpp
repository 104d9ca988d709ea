#include "sim/FrameTrace.h"

#include <cstdio>
#include <string>
#include <vector>

namespace sim {

namespace {

void traceFrame(std::int64_t start, Simulator::TraceKind kind, Nanoseconds t, const std::vector<std::uint8_t>& bytes) {
    static constexpr const char* kLabels[] = {"in  ", "out ", "skip"};
    std::string line;
    char cell[8];
    for (std::uint8_t b : bytes) {
        std::snprintf(cell, sizeof cell, " %02X", b);
        line += cell;
    }
    const double seconds = static_cast<double>(t - start) / 1e9;
    std::fprintf(stderr, "%10.3f %s%s\n", seconds, kLabels[static_cast<int>(kind)], line.c_str());
}

}  // namespace

void traceToStandardError(Simulator& simulator, std::int64_t start) {
    simulator.setTrace([start](Simulator::TraceKind kind, Nanoseconds t, const std::vector<std::uint8_t>& bytes) {
        traceFrame(start, kind, t, bytes);
    });
}

}  // namespace sim
