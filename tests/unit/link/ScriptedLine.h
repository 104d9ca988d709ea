// A scripted far end for the driver tests: it answers each 23-byte request with the bytes
// a script makes, paced at the line speed, and keeps what it was sent.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/Frame.h"
#include "pc/Clock.h"
#include "pc/Schedule.h"
#include "pc/Serial.h"

namespace linktest {

// A valid reply to a request: same address and command, the status and state digits,
// then `body` over bytes 5.. (it may cover both), and the check byte made right.
inline std::vector<std::uint8_t> replyTo(const zorvad::Frame& request, char status = '0', char state = '1',
                                         const std::string& body = "") {
    zorvad::Frame reply = request;
    reply[zorvad::kFrameStatus] = static_cast<std::uint8_t>(status);
    reply[zorvad::kFrameState] = static_cast<std::uint8_t>(state);
    for (std::size_t i = 0; i < body.size() && 5 + i <= 20; ++i) reply[5 + i] = static_cast<std::uint8_t>(body[i]);
    reply[zorvad::kFrameCheck] = zorvad::frameCheck(reply);
    return {reply.begin(), reply.end()};
}

class ScriptedLine : public pc::Line {
public:
    using Script = std::function<std::vector<std::uint8_t>(const zorvad::Frame& request)>;

    // Without a script every request gets a valid "accepted" reply.
    Script script = [](const zorvad::Frame& request) { return replyTo(request); };
    bool isPresent = true;
    std::string device = "/dev/ttyS0";
    std::string why;
    pc::Nanoseconds turnaround = 3 * pc::kMillisecond;
    // Bytes handed over this many together, as a host that reads a device in batches does.
    std::size_t burst = 1;
    // An echoing converter: each byte the driver sends comes back as it leaves the wire, the first
    // `echoBytes` of each request (all of it unless cut short), byte `echoWrongAt` garbled.
    bool echo = false;
    std::size_t echoBytes = zorvad::kFrameSize;
    int echoWrongAt = -1;
    // An adapter's own delay, for the echo and the reply alike, and the echo handed over this many
    // bytes together.
    pc::Nanoseconds adapterDelay = 0;
    std::size_t echoBurst = 1;

    std::vector<std::uint8_t> sent;
    std::vector<zorvad::Frame> requests;
    std::vector<int> bauds;  // every configure, in order
    int baud = 9600;

    void attach(pc::LineReceiver* receiver) override { receiver_ = receiver; }
    void detach() override { receiver_ = nullptr; }
    bool present() override { return isPresent; }
    void transmit(std::uint8_t byte) override {
        const std::size_t at = current_.size();
        if (echo && at < echoBytes) {
            echoGroup_.push_back(static_cast<std::uint8_t>(static_cast<int>(at) == echoWrongAt ? byte ^ 0x10 : byte));
            if (echoGroup_.size() >= echoBurst || at + 1 >= std::min(echoBytes, zorvad::kFrameSize)) {
                pc::schedule(pc::machineTime() + adapterDelay, [this, group = echoGroup_] {
                    for (std::uint8_t back : group)
                        if (receiver_ != nullptr) receiver_->receiveFromLine(back, false);
                });
                echoGroup_.clear();
            }
        }
        sent.push_back(byte);
        current_.push_back(byte);
        if (current_.size() < zorvad::kFrameSize) return;
        zorvad::Frame request{};
        std::copy(current_.begin(), current_.end(), request.begin());
        current_.clear();
        requests.push_back(request);
        sendLater(script(request), turnaround + adapterDelay);
    }
    void configure(int b, std::uint8_t) override {
        baud = b;
        bauds.push_back(b);
    }
    void setModemControl(bool, bool) override {}
    // What the driver said it still awaits, each time it changed.
    std::vector<int> awaited;
    void expect(int bytes) override {
        if (awaited.empty() || awaited.back() != bytes) awaited.push_back(bytes);
    }
    std::string deviceName() const override { return device; }
    std::string problem() const override { return why; }

    // Bytes from the far end, one character time apart, the first `delay` from now; a burst
    // arrives when its last byte would have.
    void sendLater(const std::vector<std::uint8_t>& bytes, pc::Nanoseconds delay) {
        pc::Nanoseconds character = 10 * pc::kSecond / baud;
        pc::Nanoseconds at = pc::machineTime() + delay;
        for (std::size_t i = 0; i < bytes.size(); i += burst) {
            std::vector<std::uint8_t> group(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                                            bytes.begin() +
                                                static_cast<std::ptrdiff_t>(std::min(bytes.size(), i + burst)));
            at += character * static_cast<pc::Nanoseconds>(group.size());
            pc::schedule(at, [this, group] {
                for (std::uint8_t byte : group)
                    if (receiver_ != nullptr) receiver_->receiveFromLine(byte, false);
            });
        }
    }

private:
    pc::LineReceiver* receiver_ = nullptr;
    std::vector<std::uint8_t> current_;
    std::vector<std::uint8_t> echoGroup_;
};

}  // namespace linktest
