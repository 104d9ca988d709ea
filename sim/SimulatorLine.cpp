#include "sim/SimulatorLine.h"

#include "pc/Clock.h"
#include "pc/Schedule.h"

namespace sim {

namespace {

// Word length, stop bits and parity of the line control register; 8N1 is 03h.
constexpr std::uint8_t kFormatBits = 0x0F;
constexpr std::uint8_t kEightNoneOne = 0x03;

// What a character looks like when sampled at the wrong speed: always something else.
std::uint8_t garbled(std::uint8_t byte) { return static_cast<std::uint8_t>(byte ^ 0xA5); }

}  // namespace

SimulatorLine::SimulatorLine(Simulator& simulator, bool followSpeed)
    : simulator_(simulator), followSpeed_(followSpeed) {}

SimulatorLine::~SimulatorLine() {
    if (eventPending_) pc::cancel(pendingEvent_);
}

void SimulatorLine::attach(pc::LineReceiver* receiver) { receiver_ = receiver; }

void SimulatorLine::detach() { receiver_ = nullptr; }

bool SimulatorLine::mismatched() const {
    return uartBaud_ != simulator_.baud() || (uartLineControl_ & kFormatBits) != kEightNoneOne;
}

void SimulatorLine::transmit(std::uint8_t byte) {
    simulator_.receive(mismatched() ? garbled(byte) : byte, pc::machineTime());
    scheduleOutput();
}

void SimulatorLine::configure(int baud, std::uint8_t lineControl) {
    uartBaud_ = baud;
    uartLineControl_ = lineControl;
    if (followSpeed_ && (baud == 2400 || baud == 4800 || baud == 9600 || baud == 19200)) simulator_.setBaud(baud);
}

void SimulatorLine::scheduleOutput() {
    const std::optional<Nanoseconds> next = simulator_.nextOutputTime();
    if (eventPending_) {
        if (next && *next == pendingAt_) return;
        pc::cancel(pendingEvent_);
        eventPending_ = false;
    }
    if (!next) return;
    pendingAt_ = *next;
    eventPending_ = true;
    // The simulator's reply depends on nothing outside the PC's own machine time, so a host
    // that is awake may hand it over early, each byte still on its due time.
    pendingEvent_ = pc::scheduleAhead(*next, [this] { deliver(); });
}

void SimulatorLine::deliver() {
    eventPending_ = false;
    const bool garble = mismatched();
    for (const Simulator::TimedByte& out : simulator_.takeOutput(pc::machineTime())) {
        // With nothing attached the bytes fall off the end of the wire.
        if (receiver_) receiver_->receiveFromLine(garble ? garbled(out.byte) : out.byte, garble);
    }
    scheduleOutput();
}

}  // namespace sim
