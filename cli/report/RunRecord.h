// What a burn-in run (`run --report`) found on each controller, for its report.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/report/SvgPlot.h"

namespace zorvad::cli {

struct RunControllerRecord {
    int address = 0;
    bool answered = false;
    int cycles = 0;
    int faults = 0;
    std::vector<std::pair<std::string, int>> faultsByKind;  // the fault's text, how often
    int doseStepMl = 0;
    std::string lastState;  // UTF-8
    // The link, as the line's statistics have it.
    long long requests = 0, replies = 0, unanswered = 0, badFrames = 0;
    double delayMinMs = 0, delayMedianMs = 0, delayP95Ms = 0, delayMaxMs = 0;
    bool delaysKnown = false;
    std::vector<StateSpan> spans;
};

// The states a controller went through, as spans: bounded however long the run.
class StateTimeline {
public:
    // The state (0 no link) a poll found at `seconds`.
    void seen(double seconds, char state);
    // The spans up to `seconds`.
    std::vector<StateSpan> spans(double seconds) const;

private:
    // Beyond this many spans, neighbours are merged pairwise (the plot has fewer points anyway).
    static constexpr std::size_t kMostSpans = 4096;
    std::vector<StateSpan> spans_;
};

}  // namespace zorvad::cli
