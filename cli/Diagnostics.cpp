#include "cli/Diagnostics.h"

#include <algorithm>

#include "pc/Clock.h"

namespace zorvad::cli {

namespace {
// A read this soon after the end of a hold the monitor asked for was the hold's: its bytes may
// have waited in the system (the host's wake-up after a timed wait takes well under this).
constexpr pc::Nanoseconds kHoldWake = pc::kMillisecond;
// A hold is never so long that a frame's next start byte after a pause could wait in it: what
// came within it is told from back-to-back bytes by no more than this.
constexpr pc::Nanoseconds kLongestHold = kRestartPause / 2;
}  // namespace

Diagnostics::Diagnostics(const ClientOptions& options, ClientIo& io)
    : options_(options),
      io_(io),
      requests_(exchangeTimeout()),
      replies_(exchangeTimeout()),
      pairer_(static_cast<pc::Nanoseconds>(options.replyWindowMs) * pc::kMillisecond, exchangeTimeout()) {}

Diagnostics::~Diagnostics() { close(); }

int Diagnostics::open() {
    auto refuse = [this](const char* what, const RecordFile& file) {
        io_.err("zorvad-cli: " + std::string(what) + " " + file.path() + " не открывается: " + file.error() + "\n");
        return kExitCannotOpen;
    };
    if (!options_.traceFile.empty()) {
        if (!traceFile_.open(options_.traceFile)) return refuse("файл трассы", traceFile_);
        trace_ = std::make_unique<Trace>(traceFile_, clock_);
        sinks_.push_back(trace_.get());
    }
    if (!options_.pcapFile.empty()) {
        if (!pcapFile_.open(options_.pcapFile)) return refuse("файл pcap", pcapFile_);
        pcap_ = std::make_unique<Pcap>(pcapFile_, clock_);
        if (!pcap_->start()) return refuse("файл pcap", pcapFile_);
        sinks_.push_back(pcap_.get());
    }
    // The MQTT gateway publishes the statistics now and then.
    // So does run's report.
    if (options_.stats || options_.gateway.enabled() ||
        (options_.subcommand == Subcommand::Run && !options_.reportFile.empty()))
        sinks_.push_back(&stats_);
    inner_ = pc::attachedLine(pc::kCom1);
    if (inner_ != nullptr) {
        // The monitor hears a line it does not drive: which way a byte went is for the pairing to tell.
        const bool heard = this->heard();
        recorder_ = std::make_unique<LineRecorder>(*inner_, [this, heard](std::uint8_t b, Direction d,
                                                                          pc::Nanoseconds at) {
            byte(b, heard && d == Direction::Reply ? Direction::Unknown : d, at);
        });
        // The monitor stamps what it hears from the device's reads and the line's pace.
        if (heard)
            recorder_->takeReads([this](const std::uint8_t* bytes, std::size_t count, pc::Nanoseconds readAt) {
                const pc::Nanoseconds character = pc::characterTimeNs(pc::kCom1);
                stamped_.clear();
                readStamps_.read(bytes, count, readAt, character, readAt <= heldUntil_ + kHoldWake, stamped_);
                for (const StampedByte& b : stamped_) byte(b.byte, Direction::Unknown, b.at);
                // The rest of a frame comes at the line's pace: the device need not look before.
                const auto rest = std::min(static_cast<pc::Nanoseconds>(requests_.awaited()),
                                           kLongestHold / std::max<pc::Nanoseconds>(1, character));
                heldUntil_ = rest > 0 ? readAt + rest * character : INT64_MIN / 2;
                inner_->expect(static_cast<int>(rest));
            });
        pc::attachLine(pc::kCom1, recorder_.get());
    }
    return 0;
}

void Diagnostics::close() {
    // The line goes back only while our recorder is the one attached, so a second call, or a line
    // attached later by someone else, is left alone.
    if (recorder_ && pc::attachedLine(pc::kCom1) == recorder_.get()) pc::attachLine(pc::kCom1, inner_);
    traceFile_.close();
    pcapFile_.close();
}

void Diagnostics::byte(std::uint8_t b, Direction direction, pc::Nanoseconds at) {
    if (finished_) return;
    // Bytes of Unknown direction share the request splitter, which is why advance() and finish()
    // label its pieces Unknown for the monitor.
    pieces_.clear();
    (direction == Direction::Reply ? replies_ : requests_).push({b, at}, pieces_);
    deliver(pieces_, direction);
}

void Diagnostics::advanceTo(pc::Nanoseconds now) {
    if (finished_) return;
    pieces_.clear();
    requests_.advance(now, pieces_);
    deliver(pieces_, heard() ? Direction::Unknown : Direction::Request);
    pieces_.clear();
    replies_.advance(now, pieces_);
    deliver(pieces_, Direction::Reply);
    // A frame still being cut may be the reply a request waits for: its time-out is told once the
    // frame has ended, whenever the tick falls, so the events follow the line's times alone.
    pc::Nanoseconds until = now;
    for (const FrameSplitter* splitter : {&requests_, &replies_})
        if (const auto since = splitter->heldSince()) until = std::min(until, *since);
    events_.clear();
    pairer_.advance(until, events_);
    emit(events_);
}

void Diagnostics::finishAt(pc::Nanoseconds now) {
    if (finished_) return;
    advanceTo(now);
    pieces_.clear();
    requests_.finish(pieces_);
    deliver(pieces_, heard() ? Direction::Unknown : Direction::Request);
    pieces_.clear();
    replies_.finish(pieces_);
    deliver(pieces_, Direction::Reply);
    events_.clear();
    pairer_.finish(now, events_);
    emit(events_);
    finished_ = true;
    if (inner_ != nullptr) stats_.setDroppedBytes(static_cast<long long>(inner_->droppedBytes()));
}

void Diagnostics::printStats() {
    if (options_.stats) io_.out(options_.json ? stats_.json() : stats_.table());
}

std::string Diagnostics::writeFailure() const {
    for (const RecordFile* file : {&traceFile_, &pcapFile_})
        if (file->failed()) return "файл " + file->path() + " не пишется: " + file->error();
    return {};
}

void Diagnostics::deliver(std::vector<LinePiece>& pieces, Direction direction) {
    for (const LinePiece& piece : pieces) {
        events_.clear();
        // The pairer may settle on another direction than the one passed in; the sinks get its
        // answer.
        const Direction taken = pairer_.piece(piece, direction, events_);
        for (EventSink* sink : sinks_) sink->frame(piece, taken);
        emit(events_);
    }
}

void Diagnostics::emit(std::vector<MonitorEvent>& events) {
    for (const MonitorEvent& e : events)
        for (EventSink* sink : sinks_) sink->event(e);
}

}  // namespace zorvad::cli
