#include "sim/SimServer.h"

#include <algorithm>
#include <cstdint>

namespace sim {

namespace {

// With no reply due, wake now and then all the same: dispensing goes on with the clock.
constexpr std::int64_t kIdleWakeNs = 250'000'000;
constexpr std::int64_t kTenBitsNs = 10LL * 1'000'000'000;
constexpr std::int64_t kNever = INT64_MAX;

}  // namespace

SimServer::SimServer(Simulator& simulator, LineEnd& end, const LineModel& model, Tap* tap)
    : simulator_(simulator),
      end_(end),
      model_(model),
      tap_(tap),
      input_(simulator.baud(), model.paceInput && model.pacing),
      adapter_(model.chunk, model.latencyNs),
      characterNs_(kTenBitsNs / std::max(1, simulator.baud())) {}

SimServer::Ended SimServer::run() {
    std::vector<std::uint8_t> input;
    for (;;) {
        const std::int64_t now = end_.now();
        pass(now);
        input.clear();
        const LineEnd::Wait result = end_.wait(nextDue(now), input);
        if (!input.empty()) input_.written(input, end_.now());
        if (result == LineEnd::Wait::Stop) return Ended::Stopped;
        if (result == LineEnd::Wait::Failed) return Ended::Failed;
    }
}

// Everything the wire carries by `now`, both ways in the order of its times: the master's bytes
// into the controllers, their replies into the master's adapter; the tap sees each as it passes.
void SimServer::pass(std::int64_t now) {
    passed_.clear();
    for (;;) {
        const std::int64_t in = input_.nextArrival().value_or(kNever);
        const std::int64_t out = model_.pacing ? simulator_.nextOutputTime().value_or(kNever) : kNever;
        if (std::min(in, out) > now) break;
        if (in <= out) {
            const WireInput::Arrival arrival = *input_.take(now);
            simulator_.receive(arrival.byte, arrival.at);
            passed_.push_back(arrival.byte);
        } else {
            for (const Simulator::TimedByte& timed : simulator_.takeOutput(out)) handOut(timed);
        }
    }
    if (const std::optional<std::int64_t> ready = unpacedReplyDue(); ready && *ready <= now) {
        std::vector<std::uint8_t> reply;
        for (const Simulator::TimedByte& timed : simulator_.drainOutput()) reply.push_back(timed.byte);
        end_.write(reply);
        passed_.insert(passed_.end(), reply.begin(), reply.end());
    }
    for (const Simulator::TimedByte& timed : simulator_.takeOutput(now)) handOut(timed);
    // A reply nobody takes is lost, as on a wire.
    for (const std::vector<std::uint8_t>& chunk : adapter_.takeDue(now)) end_.write(chunk);
    if (tap_) tap_->passed(passed_);
}

void SimServer::handOut(const Simulator::TimedByte& out) {
    adapter_.received(out.byte, out.at);
    // An echo goes back to the master alone: the wire, and so the tap, carries the request once.
    if (!out.echo) passed_.push_back(out.byte);
}

// With no pacing a reply is ready when its first byte would start on the wire.
std::optional<std::int64_t> SimServer::unpacedReplyDue() const {
    if (model_.pacing) return std::nullopt;
    const std::optional<Nanoseconds> first = simulator_.nextOutputTime();
    if (!first) return std::nullopt;
    return *first - characterNs_;
}

std::int64_t SimServer::nextDue(std::int64_t now) const {
    std::int64_t due = now + kIdleWakeNs;
    for (const std::optional<std::int64_t> at :
         {input_.nextArrival(), model_.pacing ? simulator_.nextOutputTime() : unpacedReplyDue(),
          adapter_.nextHandOver()})
        if (at) due = std::min(due, *at);
    return due;
}

}  // namespace sim
