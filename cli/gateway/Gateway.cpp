#include "cli/gateway/Gateway.h"

#include <chrono>
#include <cstdio>
#include <random>

#include "base/LineAddresses.h"
#include "cli/Json.h"
#include "link/ExchangeResult.h"

namespace zorvad::cli {

namespace {

// While the broker is there at the end, how long the queue may take to go out, and then the rest.
constexpr auto kFinishDrain = std::chrono::milliseconds(2000);
constexpr auto kFinishGrace = std::chrono::milliseconds(1000);
// Messages handed to the link and not yet finished: enough to keep a connection busy, few enough
// that what waits for a slow broker waits in the bounded outbox.
constexpr long kWindow = 64;
constexpr char kFailureState = '6';

const char* eventKind(bool wasLinked, char lastState, const ControllerRow& row) {
    // Only a poll that found no link takes a controller's link away.
    if (row.result == exchangeNoLink && wasLinked) return "linkLost";
    const bool badReply = row.result == exchangeBadReply || row.result == exchangeWrongCheck ||
                          row.result == exchangeOutOfRange;
    if ((row.state == kFailureState && lastState != kFailureState) || badReply) return "fault";
    return "change";
}

// 64 random bits in hexadecimal: two runs of a chain's hundreds of gateways never share one.
std::string newRunId() {
    std::random_device random;
    const unsigned long long high = random(), low = random();
    char text[20];
    std::snprintf(text, sizeof text, "%08llx%08llx", high & 0xFFFFFFFFull, low & 0xFFFFFFFFull);
    return text;
}

}  // namespace

Gateway::Gateway(const GatewayOptions& options, BrokerLink& link, std::function<void(const std::string&)> note,
                 LineStatistics lineStatistics, Spool* spool)
    : options_(options),
      link_(link),
      note_(std::move(note)),
      lineStatistics_(std::move(lineStatistics)),
      spool_(spool),
      outbox_(options.queueLimit),
      run_(newRunId()) {}

BrokerMessage Gateway::message(const std::string& topic, std::string payload, bool retain) const {
    return BrokerMessage{options_.prefix + "/" + topic, std::move(payload), retain};
}

void Gateway::start() {
    nextStats_ = pc::machineTime() + options_.statsIntervalSeconds * pc::kSecond;
    link_.start();
}

void Gateway::polled(const ControllerRow& row, const std::string& watchJson) {
    if (watchJson.empty() || !isControllerAddress(row.address)) return;
    const auto slot = static_cast<std::size_t>(row.address);
    if (row.linked()) answered_[slot] = true;
    if (!answered_[slot] && !options_.everyAddress) return;
    outbox_.putState(row.address, message(std::to_string(row.address) + "/state", watchJson, true));
    JsonLine event;
    event.field("type", "event").field("event", eventKind(wasLinked_[slot], lastState_[slot], row));
    event.field("run", run_).field("seq", static_cast<long long>(++events_));
    clock_.addFields(event);
    addRowFields(event, row);
    if (spool_ != nullptr) {
        spool_->add(message("events", event.object(), false));
    } else {
        outbox_.putEvent(message("events", event.object(), false));
    }
    wasLinked_[slot] = row.linked();
    lastState_[slot] = row.state;
}

std::string Gateway::statsPayload() const {
    JsonLine stats;
    stats.field("type", "stats").field("run", run_);
    clock_.addFields(stats);
    JsonLine gateway;
    gateway.field("events", static_cast<long long>(events_)).field("published", static_cast<long long>(published_));
    const std::size_t spooled = spool_ != nullptr ? spool_->queued() : 0;
    const long spoolDropped = spool_ != nullptr ? spool_->dropped() : 0;
    gateway.field("queued", static_cast<long long>(outbox_.queuedEvents() + spooled));
    gateway.field("dropped", static_cast<long long>(outbox_.droppedEvents() + spoolDropped));
    gateway.field("refused", static_cast<long long>(refused_));
    gateway.field("sessions", static_cast<long long>(link_.sessions()));
    gateway.field("connected", link_.connected());
    stats.raw("gateway", gateway.object());
    stats.raw("line", lineStatistics_ ? lineStatistics_() : "{}");
    return stats.object();
}

// Spooled events are done with once everything handed in this session is acknowledged; the counts
// are read around the check so that a session that begins meanwhile is never taken for this one.
void Gateway::confirmSpooled() {
    const long before = link_.sessions();
    const bool idle = link_.unfinished() == 0;
    if (idle && before == sessionsSeen_ && link_.sessions() == before) spool_->confirm();
}

void Gateway::drain() {
    if (spool_ != nullptr) confirmSpooled();
    while (link_.connected() && link_.unfinished() < kWindow) {
        // The status and the states first, then the spool's events, then the statistics.
        const BrokerMessage* next = spool_ == nullptr || outbox_.urgent() ? outbox_.front() : spool_->next();
        const bool spooled = next != nullptr && !outbox_.urgent() && spool_ != nullptr;
        if (next == nullptr) next = outbox_.front();
        if (next == nullptr) break;
        const Handover handover = link_.publish(*next);
        if (handover == Handover::NotNow) break;
        if (handover == Handover::Refused) {
            // Tried again it would be refused again, and hold up every message behind it.
            if (refused_++ == 0)
                note_("zorvad-cli: брокер " + brokerUrl(options_.broker) + ": сообщение " + next->topic + " (" +
                      std::to_string(next->payload.size()) +
                      " байт) больше, чем принимает брокер; такие сообщения пропускаются и считаются (refused в " +
                      options_.prefix + "/stats)\n");
        } else {
            ++published_;
        }
        if (spooled) {
            spool_->handed();
        } else {
            outbox_.popFront();
        }
    }
}

void Gateway::step() {
    for (const std::string& line : link_.takeNotes()) note_(line + "\n");
    if (const long sessions = link_.sessions(); sessions != sessionsSeen_) {
        sessionsSeen_ = sessions;
        outbox_.putStatus(message("status", "online", true));
        outbox_.resendStates();
        if (spool_ != nullptr) spool_->rewind();
    }
    const pc::Nanoseconds now = pc::machineTime();
    if (spool_ != nullptr) {
        for (const std::string& line : spool_->takeNotes()) note_("zorvad-cli: " + line + "\n");
        spool_->step(now);
    }
    if (now >= nextStats_) {
        outbox_.putStats(message("stats", statsPayload(), false));
        const pc::Nanoseconds interval = options_.statsIntervalSeconds * pc::kSecond;
        nextStats_ += interval;
        if (nextStats_ <= now) nextStats_ = now + interval;
    }
    drain();
}

void Gateway::finish() {
    if (finished_) return;
    finished_ = true;
    step();
    const auto deadline = std::chrono::steady_clock::now() + kFinishDrain;
    const auto unsent = [&] { return !outbox_.empty() || spoolWaiting() || (spool_ && link_.unfinished() > 0); };
    while (link_.connected() && unsent() && std::chrono::steady_clock::now() < deadline) {
        link_.awaitProgress(std::chrono::milliseconds(20));
        step();
    }
    if (spool_ != nullptr) {
        if (link_.connected()) confirmSpooled();
        spool_->sync();
    }
    if (link_.connected() && link_.publish(message("status", "offline", true)) == Handover::Taken) ++published_;
    link_.finish(kFinishGrace);
    for (const std::string& line : link_.takeNotes()) note_(line + "\n");
}

}  // namespace zorvad::cli
