// The reply delays of one controller's exchanges, as the line's events give them: the link step's
// figures and the report's histogram.
#pragma once

#include <vector>

#include "cli/record/MonitorEvent.h"

namespace zorvad::cli {

class DelayCollector : public EventSink {
public:
    // Collects the delays of `address` from now on; 0 collects nothing.
    void follow(int address) {
        address_ = address;
        delays_.clear();
    }
    void event(const MonitorEvent& event) override;
    const std::vector<pc::Nanoseconds>& delays() const { return delays_; }

private:
    // However many Tests are asked for, memory stays bounded.
    static constexpr std::size_t kMostDelays = 100000;
    int address_ = 0;
    std::vector<pc::Nanoseconds> delays_;
};

}  // namespace zorvad::cli
