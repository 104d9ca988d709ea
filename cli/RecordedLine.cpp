#include "cli/RecordedLine.h"

#include <algorithm>
#include <filesystem>

#include "cli/monitor/MonitorPairing.h"

namespace zorvad::cli {

namespace {

Direction directionOf(capture::Way way) {
    switch (way) {
        case capture::Way::Request: return Direction::Request;
        case capture::Way::Reply: return Direction::Reply;
        case capture::Way::Unknown: break;
    }
    return Direction::Unknown;
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, error);
}

RecordedLine::RecordedLine(capture::CaptureReader& reader, int baud, bool keepWays)
    : reader_(reader), character_(capture::characterNs(reader.baud().value_or(baud))), keepWays_(keepWays) {}

bool RecordedLine::start() {
    switch (reader_.next(first_)) {
        case capture::CaptureReader::Result::Record: break;
        case capture::CaptureReader::Result::End: empty_ = true; return true;
        case capture::CaptureReader::Result::Broken: problem_ = reader_.problem(); return false;
    }
    if (first_.stamp != capture::Stamp::None) {
        // The first byte's time, cut to the millisecond: a trace written from it gives its
        // wall times to the millisecond, and reading that back finds the same start.
        const pc::Nanoseconds first = capture::byteTimes(first_, character_, 0).front();
        start_ = first - ((first % pc::kMillisecond) + pc::kMillisecond) % pc::kMillisecond;
    }
    return true;
}

EventClock RecordedLine::clock(bool madeUp) const {
    return EventClock(start_, madeUp || empty_ || first_.stamp != capture::Stamp::None);
}

void RecordedLine::feed(const capture::Record& record, Diagnostics& diagnostics) {
    if (record.bytes.empty()) return;
    std::vector<std::int64_t> times;
    if (record.stamp != capture::Stamp::None) {
        times = capture::byteTimes(record, character_, 0);
    } else {
        // No times: a request a tick after the one before (later when the line is slower than
        // a request and its reply a tick), a reply a character after what came before it.
        pc::Nanoseconds at = fed_ ? last_ + character_ : 0;
        if (record.way != capture::Way::Reply) {
            at = fed_ ? std::max(requestStart_ + kMadeUpTick, at) : 0;
            requestStart_ = at;
        }
        times = capture::byteTimes(record, character_, at);
    }
    // A file whose times go back (hand-made, or of several writers) is heard in its order.
    if (fed_) {
        const pc::Nanoseconds behind = last_ - times.front();
        if (behind > 0)
            for (std::int64_t& t : times) t += behind + character_;
    }
    // A capture of a heard line says which way each frame went as its monitor took it; the pairing
    // tells it again as it did then. The client's own traces and logs know it for certain.
    const bool heard = !keepWays_ &&
                       (reader_.format() == capture::Format::Pcap || reader_.format() == capture::Format::Pcapng);
    const Direction direction = heard ? Direction::Unknown : directionOf(record.way);
    diagnostics.advanceTo(times.front());
    for (std::size_t k = 0; k < record.bytes.size(); ++k) diagnostics.byte(record.bytes[k], direction, times[k]);
    last_ = times.back();
    fed_ = true;
}

bool RecordedLine::play(Diagnostics& diagnostics) {
    bool whole = true;
    if (!empty_) {
        feed(first_, diagnostics);
        capture::Record record;
        for (;;) {
            const auto result = reader_.next(record);
            if (result == capture::CaptureReader::Result::End) break;
            if (result == capture::CaptureReader::Result::Broken) {
                problem_ = reader_.problem();
                whole = false;
                break;
            }
            feed(record, diagnostics);
        }
    }
    // After the last record the line is quiet: a request still waiting has gone unanswered.
    diagnostics.finishAt(last_ + exchangeTimeout() + pc::kMillisecond);
    return whole;
}

std::unique_ptr<capture::CaptureReader> openCapture(const std::string& path, ClientIo& io) {
    std::string error;
    std::unique_ptr<capture::CaptureReader> reader = capture::CaptureReader::open(path, error);
    if (!reader) io.err("zorvad-cli: запись " + path + " " + error + "\n");
    return reader;
}

bool startCapture(RecordedLine& line, const std::string& path, ClientIo& io) {
    if (line.start()) return true;
    io.err("zorvad-cli: запись " + path + ": " + line.problem() + "\n");
    return false;
}

}  // namespace zorvad::cli
