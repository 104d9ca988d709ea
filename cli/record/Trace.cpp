#include "cli/record/Trace.h"

#include "cli/record/EventText.h"

namespace zorvad::cli {

void Trace::event(const MonitorEvent& e) {
    if (e.type != EventType::Exchange && e.type != EventType::Unanswered) return;
    // An unbuffered write a line: nothing waits in the program for a crash to lose.
    file_.write(eventJson(e, clock_).line());
}

}  // namespace zorvad::cli
