// Sits between the UART and its line and sees every byte that passes, each way, at the machine
// time it passes: what the statistics, the trace and the pcap file are made of. On a line that
// echoes (the link expects it) the request's echo is no byte of the line's and is left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

#include "cli/record/MonitorEvent.h"
#include "pc/Clock.h"
#include "pc/Serial.h"

namespace zorvad::cli {

class LineRecorder : public pc::Line, public pc::LineReceiver {
public:
    // Direction::Request for a byte the UART sent, Direction::Reply for one it received; `at` when
    // it left, or when it reached the host.
    using Listener = std::function<void(std::uint8_t byte, Direction direction, pc::Nanoseconds at)>;
    LineRecorder(pc::Line& inner, Listener listener) : inner_(inner), listener_(std::move(listener)) {}
    // A listener that stamps the received bytes itself takes them as the device reads them (the
    // monitor, which reads nothing from the UART): the device hands them over unpaced, and the
    // UART receives none. A line that delivers a character at a time gives reads of one.
    using ReadListener = std::function<void(const std::uint8_t* bytes, std::size_t count, pc::Nanoseconds readAt)>;
    void takeReads(ReadListener listener) { readListener_ = std::move(listener); }

    void attach(pc::LineReceiver* receiver) override;
    void detach() override;
    bool present() override { return inner_.present(); }
    void startTransmit(std::uint8_t byte) override { inner_.startTransmit(byte); }
    void transmit(std::uint8_t byte) override;
    void expect(int bytes) override { inner_.expect(bytes); }
    void wantLastByteAtOnce(bool on) override { inner_.wantLastByteAtOnce(on); }
    void configure(int baud, std::uint8_t lineControl) override { inner_.configure(baud, lineControl); }
    void setModemControl(bool dtr, bool rts) override { inner_.setModemControl(dtr, rts); }
    std::string deviceName() const override { return inner_.deviceName(); }
    std::string problem() const override { return inner_.problem(); }
    void discardReceived() override { inner_.discardReceived(); }
    std::uint64_t droppedBytes() const override { return inner_.droppedBytes(); }
    void receiveFromLine(std::uint8_t byte, bool framingError) override;
    bool takesReads() const override { return static_cast<bool>(readListener_); }
    void receiveRead(const std::uint8_t* bytes, std::size_t count, std::int64_t readAt) override {
        readListener_(bytes, count, readAt);
    }
    void overrunOnLine() override {
        if (receiver_ != nullptr) receiver_->overrunOnLine();
    }

    long long transmitted() const { return transmitted_; }

private:
    pc::Line& inner_;
    Listener listener_;
    ReadListener readListener_;
    pc::LineReceiver* receiver_ = nullptr;
    long long transmitted_ = 0;
    std::deque<std::uint8_t> unechoed_;  // sent, and not yet back on an echoing line
};

}  // namespace zorvad::cli
