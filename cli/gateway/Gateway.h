// The MQTT gateway of watch: each controller's row as its retained state, each change as an event,
// the statistics now and then, all handed to the broker link between polls without waiting for it.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "base/LineAddresses.h"
#include "cli/ControllerRow.h"
#include "cli/Timestamp.h"
#include "cli/gateway/BrokerLink.h"
#include "cli/gateway/GatewayOptions.h"
#include "cli/gateway/GatewayOutbox.h"
#include "cli/gateway/Spool.h"
#include "pc/Clock.h"

namespace zorvad::cli {

// The line's statistics as a JSON object, for PREFIX/stats.
using LineStatistics = std::function<std::string()>;

class Gateway {
public:
    Gateway(const GatewayOptions& options, BrokerLink& link, std::function<void(const std::string&)> note,
            LineStatistics lineStatistics, Spool* spool = nullptr);
    // A run that ends another way (an exception on the way out) still says "offline".
    ~Gateway() {
        if (!finished_) finish();
    }
    Gateway(const Gateway&) = delete;
    Gateway& operator=(const Gateway&) = delete;

    // Starts the link; "online" is the first message of every session.
    void start();
    // After a poll: `watchJson` is the object watch --json prints for the row (no line end) when the
    // row changed, "" when it did not.
    void polled(const ControllerRow& row, const std::string& watchJson);
    // Between polls: the link's notes, a new session's states, as much of the outbox as the link takes,
    // the statistics when due.
    void step();
    // The orderly end: what is queued goes out if the broker is there (for a short while at most),
    // then "offline", then the link closes.
    void finish();

    const GatewayOutbox& outbox() const { return outbox_; }
    long events() const { return events_; }
    // This run's identity: beside `seq`, it tells the events of one run from those of the next.
    const std::string& run() const { return run_; }
    long refused() const { return refused_; }

private:
    BrokerMessage message(const std::string& topic, std::string payload, bool retain) const;
    void drain();
    void confirmSpooled();
    bool spoolWaiting() const { return spool_ != nullptr && spool_->next() != nullptr; }
    std::string statsPayload() const;

    const GatewayOptions& options_;
    BrokerLink& link_;
    std::function<void(const std::string&)> note_;
    LineStatistics lineStatistics_;
    // With --mqtt-spool the events wait there, on disk, instead of in the outbox.
    Spool* spool_;
    GatewayOutbox outbox_;
    Timestamp clock_;
    std::string run_;
    std::array<bool, kAddressSlots> wasLinked_{};  // the last row showed a link
    std::array<char, kAddressSlots> lastState_{};
    // Answered at least once: only a controller that exists has a state, unless it was asked for.
    std::array<bool, kAddressSlots> answered_{};
    long sessionsSeen_ = 0;
    long events_ = 0;
    long published_ = 0;
    long refused_ = 0;  // messages the broker will not take, skipped
    pc::Nanoseconds nextStats_ = 0;
    bool finished_ = false;
};

}  // namespace zorvad::cli
