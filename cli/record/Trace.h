// --trace FILE: a JSON line for every exchange, unanswered requests included, with the host times
// of the request and the reply; each line is on disk as soon as it is written.
#pragma once

#include "cli/record/EventClock.h"
#include "cli/record/MonitorEvent.h"
#include "cli/record/RecordFile.h"

namespace zorvad::cli {

class Trace : public EventSink {
public:
    Trace(RecordFile& file, const EventClock& clock) : file_(file), clock_(clock) {}
    void event(const MonitorEvent& event) override;

private:
    RecordFile& file_;
    const EventClock& clock_;
};

}  // namespace zorvad::cli
