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

}  // namespace zorvad::cli
