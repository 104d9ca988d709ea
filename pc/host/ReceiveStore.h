// What a serial device has read and the UART has not yet taken: each byte with when it came,
// held to a second of the line, handed to the UART one character time apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "pc/Clock.h"
#include "pc/Schedule.h"
#include "pc/Serial.h"

namespace pc::host {

class ReceiveStore {
public:
    // Ahead: the bytes are in hand, so an awake host may hand them over before their time, each on
    // its own due time; OnTime: each at its time.
    enum class Pace { OnTime, Ahead };
    explicit ReceiveStore(Pace pace) : pace_(pace) {}
    ~ReceiveStore() { discard(); }
    ReceiveStore(const ReceiveStore&) = delete;
    ReceiveStore& operator=(const ReceiveStore&) = delete;

    void attach(LineReceiver* receiver) { receiver_ = receiver; }
    // Nobody takes the bytes any more: what waits goes.
    void detach();
    bool attached() const { return receiver_ != nullptr; }
    // The receiver takes each read whole, as it is read (LineReceiver::takesReads): nothing waits.
    bool passesReads() const { return receiver_ != nullptr && receiver_->takesReads(); }
    // The line's character time, from its speed and format.
    void setCharacterTime(Nanoseconds characterTime) { characterTime_ = characterTime; }
    Nanoseconds characterTime() const { return characterTime_; }

    // The most that may wait, and room for more: none while nobody listens, for then the bytes go,
    // as on a wire nobody listens on.
    std::size_t limit() const;
    std::size_t room() const;
    // `count` bytes read together at `readAt` (InputHold.h stamps them), `lost` more that found no
    // room: an overrun for the UART. Starts the delivery.
    void store(const std::uint8_t* bytes, std::size_t count, std::uint64_t lost, Nanoseconds readAt);
    // Everything that waits goes.
    void discard();

    std::size_t size() const { return received_.size(); }
    bool empty() const { return received_.empty(); }
    Nanoseconds lastCame() const { return received_.back().came; }
    std::uint64_t dropped() const { return dropped_; }
    Nanoseconds deliveredCame() const { return deliveredCame_; }

private:
    void scheduleDelivery();
    void deliver();

    struct Received {
        std::uint8_t byte;
        Nanoseconds came;
    };
    Pace pace_;
    LineReceiver* receiver_ = nullptr;
    Nanoseconds characterTime_ = 1;
    std::deque<Received> received_;
    std::uint64_t dropped_ = 0;
    Nanoseconds deliveredCame_ = 0;
    bool deliveryPending_ = false;
    EventId deliveryEvent_ = 0;
    Nanoseconds lastDelivery_ = INT64_MIN / 2;
    Nanoseconds lastRead_ = INT64_MIN / 2;
    Nanoseconds wireBusyUntil_ = INT64_MIN / 2;  // a listener's reads: when the wire has carried those taken
};

}  // namespace pc::host
