/*
 * Plays a serial line with its controllers on a clock that the caller supplies with each call;
 * there is no thread or timer here. Received bytes are gathered into frames, a frame is answered
 * by the responder or by the controller it addresses, and the reply is queued byte by byte with
 * the time each one is complete. The caller fetches bytes as they fall due. Impl holds the state
 * they share: the clock, the queue and the moment the line falls free.
 */
#include "sim/Simulator.h"

#include <algorithm>
#include <array>
#include <deque>
#include <memory>

#include "sim/Controller.h"
#include "sim/FrameReader.h"

namespace sim {

namespace {

// Divided by the baud it gives one character's time: 1'041'666 ns at 9600.
constexpr Nanoseconds kBitsTimesNs = 10LL * 1'000'000'000;  // 10 bits a character
// A pause that breaks a frame off: a few character times, but never less than this, so that a
// busy host delivering a request in pieces does not split it.
constexpr Nanoseconds kMinimumGapNs = 10'000'000;
constexpr Nanoseconds kGapCharacters = 5;

// The speed is a divisor throughout, so zero or less must not get in.
int validBaud(int baud) { return baud > 0 ? baud : 9600; }

}  // namespace

struct Simulator::Impl {
    explicit Impl(int lineBaud) : baud(validBaud(lineBaud)), reader(gapLimit()) {}

    // At 2400 baud five characters last 20.8 ms and set the limit; at 9600 they last 5.2 ms and
    // the 10 ms floor takes over.
    Nanoseconds gapLimit() const { return std::max(kGapCharacters * kBitsTimesNs / baud, kMinimumGapNs); }

    Controller* at(int address) const {
        if (address < 1 || address > kMaxAddress) return nullptr;
        return controllers[static_cast<std::size_t>(address)].get();
    }

    // The clock does not run backwards: an earlier time is raised to the last one. The first time
    // is taken as it is, since `now` means nothing until then.
    void advance(Nanoseconds t) {
        if (clockKnown && t < now) t = now;
        now = t;
        clockKnown = true;
        for (auto& controller : controllers)
            if (controller) controller->dispenser().advance(t);
    }

    void record(TraceKind kind, Nanoseconds t, const std::vector<std::uint8_t>& bytes) const {
        if (trace && !bytes.empty()) trace(kind, t, bytes);
    }

    // Bytes queue behind whatever is still on the wire, and each is stamped with the end of its
    // character, so the first is due one character after `begin`.
    void send(const std::vector<std::uint8_t>& bytes, Nanoseconds start) {
        const Nanoseconds begin = std::max(start, lineFreeAt);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // Multiplying before dividing keeps rounding from adding up: the third byte at 9600
            // baud ends at 3'125'000 ns, not at three times 1'041'666.
            const Nanoseconds at = begin + static_cast<Nanoseconds>(i + 1) * kBitsTimesNs / baud;
            output.push_back({at, bytes[i]});
            lineFreeAt = at;
        }
        record(TraceKind::Out, begin, bytes);
    }

    void handle(const Frame& frame, Nanoseconds t) {
        // Half duplex: a request that comes while a reply is still due is lost on the line, so a
        // master that does not wait cannot pile up replies.
        if (lineFreeAt > t) {
            record(TraceKind::Skipped, t, std::vector<std::uint8_t>(frame.begin(), frame.end()));
            return;
        }
        record(TraceKind::In, t, std::vector<std::uint8_t>(frame.begin(), frame.end()));
        const auto address = decodeAddress(frame[kAddressAt], frame[kAddressAt + 1]);
        // An address that cannot be decoded is not equal to broadcast either, so such a frame
        // still reaches the responder, as does one with a wrong check byte. That lets a recording
        // answer damaged requests.
        if (responder && address != kBroadcast) {
            if (const auto answer = responder->answer(frame, t)) {
                // An answer with no bytes is deliberate silence and ends the matter; no answer at
                // all passes the request on to the controllers.
                if (!answer->bytes.empty()) send(answer->bytes, t + answer->delay);
                return;
            }
        }
        if (!address) return;
        const bool checkOk = checkByteValid(frame);
        if (*address == kBroadcast) {
            // Everyone obeys, nobody answers: the line would be a collision.
            if (checkOk)
                for (auto& controller : controllers)
                    if (controller) controller->handle(frame);
            return;
        }
        Controller* controller = at(*address);
        if (!controller) return;
        // A wrong check byte does not mean silence by itself: the controller decides what, if
        // anything, to reply.
        const std::optional<Frame> reply = checkOk ? controller->handle(frame) : controller->checkError(frame);
        if (!reply) return;
        const std::vector<std::uint8_t> bytes = controller->wireBytes(*reply);
        if (!bytes.empty()) send(bytes, t + controller->replyDelay());
    }

    // Must stay declared before `reader`: members are initialised in this order, and gapLimit()
    // divides by it.
    int baud;
    std::array<std::unique_ptr<Controller>, kMaxAddress + 1> controllers;
    FrameReader reader;
    std::deque<TimedByte> output;
    // Set as soon as a reply is queued, so it covers the delay before the reply as well as its
    // bytes. The lowest value lets the first request through.
    Nanoseconds lineFreeAt = INT64_MIN;
    Nanoseconds now = 0;
    bool clockKnown = false;
    bool echo = false;
    Trace trace;
    // Not owned: it has to live as long as requests may come in, or be replaced through
    // setResponder.
    Responder* responder = nullptr;
};

// A configuration with an address out of range is skipped without a word; of two with the same
// address the later one stays.
Simulator::Simulator(std::vector<ControllerConfig> controllers, int baud) : impl_(std::make_unique<Impl>(baud)) {
    for (const ControllerConfig& config : controllers)
        if (config.address >= 1 && config.address <= kMaxAddress)
            impl_->controllers[static_cast<std::size_t>(config.address)] = std::make_unique<Controller>(config);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
Simulator::~Simulator() = default;

void Simulator::receive(std::uint8_t byte, Nanoseconds t) {
    impl_->advance(t);
    if (impl_->echo) {
        // Back at once, ahead of any reply byte due later.
        auto& output = impl_->output;
        // The queue is kept in order of time. Landing after equal times keeps echoed bytes in the
        // order they came.
        const auto at = std::upper_bound(output.begin(), output.end(), impl_->now,
                                         [](Nanoseconds when, const TimedByte& out) { return when < out.at; });
        output.insert(at, TimedByte{impl_->now, byte, true});
    }
    const std::optional<Frame> frame = impl_->reader.push(byte, impl_->now);
    // Bytes the reader gave up are traced before the frame is handled, so the trace keeps the
    // order of the line.
    impl_->record(TraceKind::Skipped, impl_->now, impl_->reader.takeSkipped());
    if (frame) impl_->handle(*frame, impl_->now);
}

std::vector<Simulator::TimedByte> Simulator::takeOutput(Nanoseconds t) {
    impl_->advance(t);
    std::vector<TimedByte> due;
    // By the caller's clock: bytes taken in ahead of it (paced as the wire brings them) have their
    // echo due when they pass, not at once.
    while (!impl_->output.empty() && impl_->output.front().at <= t) {
        // A byte due exactly at `t` is included; SimServer's loop asks with the time of the next
        // byte and would not move on otherwise.
        due.push_back(impl_->output.front());
        impl_->output.pop_front();
    }
    return due;
}

std::optional<Nanoseconds> Simulator::nextOutputTime() const {
    if (impl_->output.empty()) return std::nullopt;
    return impl_->output.front().at;
}

// Hands over everything regardless of time, for a line without pacing. The clock and lineFreeAt
// stay as they were.
std::vector<Simulator::TimedByte> Simulator::drainOutput() {
    std::vector<TimedByte> all(impl_->output.begin(), impl_->output.end());
    impl_->output.clear();
    return all;
}

int Simulator::baud() const { return impl_->baud; }

void Simulator::setEcho(bool on) { impl_->echo = on; }

// Bytes already queued keep the times worked out at the old speed. The reader's gap limit depends
// on the speed, so it is renewed too.
void Simulator::setBaud(int baud) {
    impl_->baud = validBaud(baud);
    impl_->reader.setGapLimit(impl_->gapLimit());
}

// 0 stands for an empty or impossible address. The clock is not moved, so the state is that of the
// last receive or takeOutput.
int Simulator::state(int address) const {
    const Controller* controller = impl_->at(address);
    return controller ? controller->dispenser().state() : 0;
}

int Simulator::delivered(int address) const {
    const Controller* controller = impl_->at(address);
    return controller ? controller->dispenser().delivered() : 0;
}

// Like the setters below, does nothing for an address with no controller.
void Simulator::injectFailure(int address) {
    if (Controller* controller = impl_->at(address)) controller->dispenser().fail();
}

void Simulator::setFault(int address, Fault fault) {
    if (Controller* controller = impl_->at(address)) controller->setFault(fault);
}

void Simulator::setCircuits(int address, char circuits) {
    if (Controller* controller = impl_->at(address)) controller->setCircuits(circuits);
}

void Simulator::setTrace(Trace trace) { impl_->trace = std::move(trace); }

void Simulator::setResponder(Responder* responder) { impl_->responder = responder; }

}  // namespace sim
