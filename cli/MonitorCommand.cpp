// monitor: listens to the line and never sends a byte; prints every exchange, unanswered request,
// bad frame and noise as it is heard, until Ctrl-C, --duration or a reader that goes away.
#include <algorithm>
#include <string>
#include <vector>

#include "cli/ClientSession.h"
#include "cli/Diagnostics.h"
#include "cli/Subcommands.h"
#include "cli/record/EventText.h"
#include "pc/Clock.h"
#include "pc/Interrupts.h"

namespace zorvad::cli {

namespace {

// The lines wait here until the main flow prints them: the events come from the line's delivery.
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
    // ADDRS: the events of those addresses; noise and frames that name no address always.
    bool wanted(const MonitorEvent& e) const {
        if (!options_.addressesGiven || e.address < 0) return true;
        return std::find(options_.addresses.begin(), options_.addresses.end(), e.address) != options_.addresses.end();
    }
    const ClientOptions& options_;
    const EventClock& clock_;
    std::vector<std::string> lines_;
};

}  // namespace

int monitorCommand(const ClientOptions& options, ClientIo& io, Diagnostics& diagnostics) {
    EventPrinter printer(options, diagnostics.clock());
    diagnostics.addSink(&printer);
    const pc::Nanoseconds end = options.durationSeconds > 0 ? pc::machineTime() + options.durationSeconds * pc::kSecond
                                                            : 0;
    std::string failure;
    // Every tick wakes the loop, so time-outs are told within a tick of falling due.
    while (ClientSession::stopRequests() == 0 && (end == 0 || pc::machineTime() < end)) {
        pc::halt();
        diagnostics.advance();
        printer.printTo(io);
        failure = diagnostics.writeFailure();
        if (!failure.empty()) break;
    }
    diagnostics.finish();
    printer.printTo(io);
    if (!failure.empty()) {
        io.err("zorvad-cli: " + failure + "; наблюдение остановлено\n");
        return kExitCannotOpen;
    }
    return 0;
}

}  // namespace zorvad::cli
