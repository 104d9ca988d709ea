// Frames and timed bytes for the monitor's tests, and a line that plays them to the UART at their
// machine times and counts what the client transmits.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cli/monitor/MonitorFrames.h"
#include "link/Frame.h"
#include "pc/Clock.h"
#include "pc/Schedule.h"
#include "pc/Serial.h"
#include "tests/unit/cli/ClientNames.h"

namespace clitest {

// A frame as the protocol has it: 01h, the address, the command, 02h, two numbers, four
// characters, 03h and the check byte.
inline std::vector<std::uint8_t> frameBytes(const char* address, char command, const char* number1 = "000800",
                                            const char* number2 = "000000", const char* params = "0000") {
    zorvad::Frame f{};
    f[0] = 0x01;
    f[1] = static_cast<std::uint8_t>(address[0]);
    f[2] = static_cast<std::uint8_t>(address[1]);
    f[3] = static_cast<std::uint8_t>(command);
    f[4] = 0x02;
    for (std::size_t k = 0; k < 6; ++k) f[5 + k] = static_cast<std::uint8_t>(number1[k]);
    for (std::size_t k = 0; k < 6; ++k) f[11 + k] = static_cast<std::uint8_t>(number2[k]);
    for (std::size_t k = 0; k < 4; ++k) f[17 + k] = static_cast<std::uint8_t>(params[k]);
    f[21] = 0x03;
    f[22] = zorvad::frameCheck(f);
    return {f.begin(), f.end()};
}

// At 9600 baud, 8N1: a character time.
inline constexpr pc::Nanoseconds kCharacter = 1'041'667;

// `bytes` starting at `start`, a character time apart.
inline std::vector<zorvad::cli::StampedByte> paced(const std::vector<std::uint8_t>& bytes, pc::Nanoseconds start) {
    std::vector<zorvad::cli::StampedByte> out;
    for (std::size_t k = 0; k < bytes.size(); ++k)
        out.push_back({bytes[k], start + static_cast<pc::Nanoseconds>(k) * kCharacter});
    return out;
}

// The line a monitor listens on: plays its bytes at their times, counts what it is sent.
class PlayedLine : public pc::Line {
public:
    explicit PlayedLine(std::vector<zorvad::cli::StampedByte> bytes) : bytes_(std::move(bytes)) {}
    void attach(pc::LineReceiver* receiver) override {
        receiver_ = receiver;
        if (scheduled_) return;
        scheduled_ = true;
        for (const auto& b : bytes_)
            pc::schedule(b.at, [this, b] {
                if (receiver_ != nullptr) receiver_->receiveFromLine(b.byte, false);
            });
    }
    void detach() override { receiver_ = nullptr; }
    bool present() override { return true; }
    void transmit(std::uint8_t) override { ++transmitted; }
    void configure(int, std::uint8_t) override {}
    void setModemControl(bool, bool) override {}
    std::string deviceName() const override { return "played"; }
    std::string problem() const override { return ""; }
    long long transmitted = 0;

private:
    std::vector<zorvad::cli::StampedByte> bytes_;
    pc::LineReceiver* receiver_ = nullptr;
    bool scheduled_ = false;
};

}  // namespace clitest
