// The monitor's printed events: each line waits here until the main flow prints it, and ADDRS
// keeps the events of those addresses (noise and frames that name none always).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "cli/ClientIo.h"
#include "cli/ClientOptions.h"
#include "cli/record/EventText.h"

namespace zorvad::cli {

class EventPrinter : public EventSink {
public:
    EventPrinter(const ClientOptions& options, const EventClock& clock) : options_(options), clock_(clock) {}
    void event(const MonitorEvent& e) override {
        if (!wanted(e)) return;
        lines_.push_back(options_.json ? eventJson(e, clock_).line() : eventText(e, clock_));
    }
    void printTo(ClientIo& io) {
        for (const std::string& line : lines_) io.out(line);
        lines_.clear();
    }

private:
    bool wanted(const MonitorEvent& e) const {
        if (!options_.addressesGiven || e.address < 0) return true;
        return std::find(options_.addresses.begin(), options_.addresses.end(), e.address) != options_.addresses.end();
    }
    const ClientOptions& options_;
    const EventClock& clock_;
    std::vector<std::string> lines_;
};

}  // namespace zorvad::cli
