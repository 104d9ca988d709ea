#include "cli/record/LineRecorder.h"

namespace zorvad::cli {

void LineRecorder::attach(pc::LineReceiver* receiver) {
    receiver_ = receiver;
    inner_.attach(this);
}

void LineRecorder::detach() {
    inner_.detach();
    receiver_ = nullptr;
}

void LineRecorder::transmit(std::uint8_t byte) {
    ++transmitted_;
    listener_(byte, Direction::Request, pc::machineTime());
    inner_.transmit(byte);
}

void LineRecorder::receiveFromLine(std::uint8_t byte, bool framingError) {
    if (readListener_)
        readListener_(&byte, 1, inner_.arrivalOfDelivered());
    else
        listener_(byte, Direction::Reply, inner_.arrivalOfDelivered());
    if (receiver_ != nullptr) receiver_->receiveFromLine(byte, framingError);
}

}  // namespace zorvad::cli
