// What the client learns from the bytes on its line: frames paired into exchanges, and the views
// of them the options ask for (--stats, --trace, --pcap), for every subcommand.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/ClientIo.h"
#include "cli/ClientOptions.h"
#include "cli/monitor/MonitorFrames.h"
#include "cli/monitor/MonitorPairing.h"
#include "cli/monitor/ReadStamps.h"
#include "cli/record/EventClock.h"
#include "cli/record/LineRecorder.h"
#include "cli/record/Pcap.h"
#include "cli/record/RecordFile.h"
#include "cli/record/Stats.h"
#include "cli/record/Trace.h"

namespace zorvad::cli {

class Diagnostics {
public:
    Diagnostics(const ClientOptions& options, ClientIo& io);
    ~Diagnostics();
    Diagnostics(const Diagnostics&) = delete;
    Diagnostics& operator=(const Diagnostics&) = delete;

    // Opens the trace and pcap files and puts the recorder on COM1's line. 0, or kExitCannotOpen
    // after saying which file cannot be written and why.
    int open();
    // Takes the recorder off the line again; safe to call twice.
    void close();

    // A byte on the line at machine time `at`; Direction::Unknown when nothing says which way it went.
    void byte(std::uint8_t byte, Direction direction, pc::Nanoseconds at);
    // The clock has moved on: time-outs and pauses end what they end.
    void advance() { advanceTo(pc::machineTime()); }
    void advanceTo(pc::Nanoseconds now);
    // The end: whatever is held ends as it is.
    void finish() { finishAt(pc::machineTime()); }
    void finishAt(pc::Nanoseconds now);
    // A recorded line's clock instead of the host's; before open().
    void setClock(const EventClock& clock) {
        clock_ = clock;
        stats_.setTimed(clock.timed());
    }
    // The statistics, when asked for; after finish().
    void printStats();

    void addSink(EventSink* sink) { sinks_.push_back(sink); }
    void removeSink(EventSink* sink) { std::erase(sinks_, sink); }
    // A trace or pcap file could not be written (a full disk): what to say, empty while all is well.
    std::string writeFailure() const;
    long long transmitted() const { return recorder_ ? recorder_->transmitted() : 0; }
    const Stats& stats() const { return stats_; }
    const EventClock& clock() const { return clock_; }

private:
    // A line heard from outside (the monitor's, or a capture of one being converted): which way a
    // byte went is for the pairing to tell.
    bool heard() const {
        return options_.subcommand == Subcommand::Monitor || options_.subcommand == Subcommand::Convert;
    }
    void deliver(std::vector<LinePiece>& pieces, Direction direction);
    void emit(std::vector<MonitorEvent>& events);
    const ClientOptions& options_;
    ClientIo& io_;
    EventClock clock_;
    Stats stats_;
    RecordFile traceFile_, pcapFile_;
    std::unique_ptr<Trace> trace_;
    std::unique_ptr<Pcap> pcap_;
    std::vector<EventSink*> sinks_;
    // One splitter for each way, or the first alone for a line heard from outside.
    FrameSplitter requests_, replies_;
    ExchangePairer pairer_;
    ReadStamper readStamps_;
    pc::Nanoseconds heldUntil_ = INT64_MIN / 2;  // the end of the hold asked for after the last read
    std::vector<StampedByte> stamped_;
    std::unique_ptr<LineRecorder> recorder_;
    pc::Line* inner_ = nullptr;
    bool finished_ = false;
    std::vector<LinePiece> pieces_;
    std::vector<MonitorEvent> events_;
};

}  // namespace zorvad::cli
