/*
 * Holds what is waiting to be published. front() and popFront() walk the same order separately, so
 * a change to one needs the same change in the other, and nothing may be put in between showing a
 * message and popping it. A state stays in its slot after it is sent and only its due mark is
 * cleared, which is what lets resendStates() send it again.
 */
#include "cli/gateway/GatewayOutbox.h"

namespace zorvad::cli {

void GatewayOutbox::putState(int address, BrokerMessage message) {
    if (address < 1 || address >= static_cast<int>(kSlots)) return;
    const auto slot = static_cast<std::size_t>(address);
    states_[slot] = std::move(message);
    stateDue_[slot] = true;
}

void GatewayOutbox::putEvent(BrokerMessage message) {
    if (eventLimit_ == 0) {
        ++dropped_;
        return;
    }
    while (events_.size() >= eventLimit_) {
        events_.pop_front();
        ++dropped_;
    }
    events_.push_back(std::move(message));
}

void GatewayOutbox::resendStates() {
    // Slots that never had a state stay not due, so front() can dereference any due slot.
    for (std::size_t slot = 1; slot < kSlots; ++slot) stateDue_[slot] = states_[slot].has_value();
}

bool GatewayOutbox::urgent() const {
    if (status_) return true;
    for (std::size_t slot = 1; slot < kSlots; ++slot)
        if (stateDue_[slot]) return true;
    return false;
}

const BrokerMessage* GatewayOutbox::front() const {
    if (status_) return &*status_;
    for (std::size_t slot = 1; slot < kSlots; ++slot)
        if (stateDue_[slot]) return &*states_[slot];
    if (!events_.empty()) return &events_.front();
    if (stats_) return &*stats_;
    return nullptr;
}

void GatewayOutbox::popFront() {
    if (status_) {
        status_.reset();
        return;
    }
    for (std::size_t slot = 1; slot < kSlots; ++slot) {
        if (stateDue_[slot]) {
            stateDue_[slot] = false;
            return;
        }
    }
    if (!events_.empty()) {
        events_.pop_front();
        return;
    }
    stats_.reset();
}

}  // namespace zorvad::cli
