// The states a controller went through in a burn-in run, as spans for its report's plot.
#pragma once

#include <cstddef>
#include <vector>

#include "cli/report/SvgPlot.h"

namespace zorvad::cli {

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
