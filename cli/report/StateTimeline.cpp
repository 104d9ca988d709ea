/*
 * Turns the polls of a run into adjoining spans, with their number kept under a cap.
 */
#include "cli/report/StateTimeline.h"

namespace zorvad::cli {

void StateTimeline::seen(double seconds, char state) {
    if (!spans_.empty()) {
        // The old state lasts until the poll that found the new one, so no gap is left between
        // spans.
        spans_.back().to = seconds;
        if (spans_.back().state == state) return;
    }
    if (spans_.size() >= kMostSpans) {
        // Half the resolution: each pair becomes one span in the state of its longer half.
        std::vector<StateSpan> merged;
        merged.reserve(spans_.size() / 2 + 1);
        for (std::size_t k = 0; k + 1 < spans_.size(); k += 2) {
            const StateSpan& a = spans_[k];
            const StateSpan& b = spans_[k + 1];
            // For example, 0-2 s in '1' and 2-5 s in '3' become 0-5 s in '3'; a tie keeps the
            // earlier state.
            merged.push_back({a.from, b.to, (a.to - a.from) >= (b.to - b.from) ? a.state : b.state});
        }
        if (spans_.size() % 2 == 1) merged.push_back(spans_.back());
        spans_ = std::move(merged);
    }
    spans_.push_back({seconds, seconds, state});
}

std::vector<StateSpan> StateTimeline::spans(double seconds) const {
    std::vector<StateSpan> result = spans_;
    // Stretches only the copy, so polls may go on afterwards.
    if (!result.empty() && result.back().to < seconds) result.back().to = seconds;
    return result;
}

}  // namespace zorvad::cli
