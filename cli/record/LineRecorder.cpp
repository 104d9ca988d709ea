#include "cli/record/LineRecorder.h"

#include "link/LineEcho.h"

namespace zorvad::cli {

void LineRecorder::attach(pc::LineReceiver* receiver) {
    receiver_ = receiver;
    inner_.attach(this);
}

void LineRecorder::detach() {
    inner_.detach();
    receiver_ = nullptr;
}

namespace {
constexpr std::size_t kMostUnechoed = 64;  // a few requests: an echo further behind is none
}  // namespace

void LineRecorder::transmit(std::uint8_t byte) {
    ++transmitted_;
    if (echoExpected()) {
        if (unechoed_.size() >= kMostUnechoed) unechoed_.pop_front();
        unechoed_.push_back(byte);
    }
    listener_(byte, Direction::Request, pc::machineTime());
    inner_.transmit(byte);
}

void LineRecorder::receiveFromLine(std::uint8_t byte, bool framingError) {
    if (!unechoed_.empty() && unechoed_.front() == byte) {
        unechoed_.pop_front();
    } else if (readListener_) {
        unechoed_.clear();  // not the echo, or none came: what follows is the line's
        readListener_(&byte, 1, inner_.arrivalOfDelivered());
    } else {
        unechoed_.clear();
        listener_(byte, Direction::Reply, inner_.arrivalOfDelivered());
    }
    if (receiver_ != nullptr) receiver_->receiveFromLine(byte, framingError);
}

}  // namespace zorvad::cli
