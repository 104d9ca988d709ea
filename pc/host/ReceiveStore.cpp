// The received bytes' store: bounded, paced as the wire delivers them.
#include "pc/host/ReceiveStore.h"

#include <algorithm>

#include "pc/host/InputHold.h"

namespace pc::host {
namespace {

// A pty, or an adapter's driver buffer, can hand over bytes faster than the line's speed; a UART
// cannot take them in faster. What waits to reach it is held to this much of the line's time, and
// the rest is lost as an overrun, so that a flood neither grows memory nor delays what follows it.
constexpr Nanoseconds kStoreTime = kSecond;
// Never less than a 16550's FIFO.
constexpr std::size_t kLeastStore = 16;
// A listener that takes the reads (LineReceiver::takesReads) takes at most this much of the line
// ahead of the time of its read.
constexpr Nanoseconds kListenerAhead = kSecond / 10;

}  // namespace

void ReceiveStore::detach() {
    receiver_ = nullptr;
    discard();
}

std::size_t ReceiveStore::limit() const {
    return std::max(kLeastStore, static_cast<std::size_t>(kStoreTime / std::max<Nanoseconds>(1, characterTime_)));
}

std::size_t ReceiveStore::room() const {
    const std::size_t most = receiver_ ? limit() : 0;
    return most - std::min(most, received_.size());
}

void ReceiveStore::store(const std::uint8_t* bytes, std::size_t count, std::uint64_t lost, Nanoseconds readAt) {
    if (passesReads()) {
        // Nothing waits, but a flood is not taken in whole: no more than the wire can have
        // carried at twice its speed (a sender whose clock runs fast, reads that come unevenly,
        // lose nothing), and at most a tenth of a second of that ahead of now, so that what
        // follows a flood is heard at once. The rest is lost as an overrun, as from the store.
        const Nanoseconds slot = std::max<Nanoseconds>(1, characterTime_ / 2);
        const Nanoseconds busy = std::max(wireBusyUntil_, readAt);
        const auto most = static_cast<std::size_t>(kListenerAhead / slot);
        const auto waiting = static_cast<std::size_t>((busy - readAt) / slot);
        const std::size_t taken = std::min(count, most - std::min(most, waiting));
        wireBusyUntil_ = busy + static_cast<Nanoseconds>(taken) * slot;
        lost += count - taken;
        if (lost > 0) {
            dropped_ += lost;
            receiver_->overrunOnLine();
        }
        lastRead_ = readAt;
        if (taken > 0) receiver_->receiveRead(bytes, taken, readAt);
        return;
    }
    Nanoseconds notBefore = std::max(machineTime(), lastRead_);
    lastRead_ = readAt;
    for (std::size_t i = 0; i < count; ++i)
        received_.push_back({bytes[i], arrivalOf(readAt, i, count, characterTime_, notBefore)});
    if (lost > 0 && receiver_) {
        dropped_ += lost;
        receiver_->overrunOnLine();
    }
    scheduleDelivery();
}

void ReceiveStore::discard() {
    received_.clear();
    if (deliveryPending_) cancel(deliveryEvent_);
    deliveryPending_ = false;
}

// The bytes reach the UART when they came, at least one character time apart, as the wire
// delivers them, whatever bursts the host hands them over in; never before the machine time
// already reached.
void ReceiveStore::scheduleDelivery() {
    if (deliveryPending_ || received_.empty() || receiver_ == nullptr) return;
    Nanoseconds at = std::max({machineTime(), lastDelivery_ + characterTime_, received_.front().came});
    deliveryPending_ = true;
    deliveryEvent_ = pace_ == Pace::Ahead ? scheduleAhead(at, [this] { deliver(); })
                                          : schedule(at, [this] { deliver(); });
}

void ReceiveStore::deliver() {
    deliveryPending_ = false;
    if (received_.empty() || receiver_ == nullptr) return;
    std::uint8_t byte = received_.front().byte;
    deliveredCame_ = received_.front().came;
    received_.pop_front();
    lastDelivery_ = machineTime();
    receiver_->receiveFromLine(byte, false);
    scheduleDelivery();
}

}  // namespace pc::host
