// What the gateway has still to publish, in the order it goes out: the status, the controllers' states
// (only the latest of each), the events (a bounded queue, the oldest dropped first and counted), the
// statistics (only the latest). Its size never depends on how long the broker is away.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <optional>

#include "base/LineAddresses.h"
#include "cli/gateway/BrokerLink.h"

namespace zorvad::cli {

class GatewayOutbox {
public:
    explicit GatewayOutbox(std::size_t eventLimit) : eventLimit_(eventLimit) {}

    void putStatus(BrokerMessage message) { status_ = std::move(message); }
    // `address` 1..16; the latest state replaces one not yet sent.
    void putState(int address, BrokerMessage message);
    void putEvent(BrokerMessage message);
    void putStats(BrokerMessage message) { stats_ = std::move(message); }
    // Every state known so far goes out again, as a new session needs them.
    void resendStates();

    // The next message to go out, nullptr when there is none; popFront() takes it away.
    const BrokerMessage* front() const;
    void popFront();

    std::size_t queuedEvents() const { return events_.size(); }
    long droppedEvents() const { return dropped_; }
    bool empty() const { return front() == nullptr; }
    // Whether the status or a state is due: they go before anything else.
    bool urgent() const;

private:
    static constexpr std::size_t kSlots = kAddressSlots;

    std::size_t eventLimit_;
    std::optional<BrokerMessage> status_;
    std::array<std::optional<BrokerMessage>, kSlots> states_{};
    std::array<bool, kSlots> stateDue_{};
    std::deque<BrokerMessage> events_;
    std::optional<BrokerMessage> stats_;
    long dropped_ = 0;
};

}  // namespace zorvad::cli
