// The recorder behind the statistics, trace and pcap: on a line that echoes, the request's own echo
// is no reply of the line's.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/record/LineRecorder.h"
#include "link/LineEcho.h"

namespace {

using zorvad::cli::Direction;
using zorvad::cli::LineRecorder;

class QuietLine : public pc::Line {
public:
    void attach(pc::LineReceiver*) override {}
    void detach() override {}
    bool present() override { return true; }
    void transmit(std::uint8_t) override {}
    void configure(int, std::uint8_t) override {}
    void setModemControl(bool, bool) override {}
    std::string deviceName() const override { return "quiet"; }
    std::string problem() const override { return ""; }
};

struct Heard {
    std::vector<std::uint8_t> requests, replies;
};

Heard pass(zorvad::EchoMode mode, const std::vector<std::uint8_t>& sent, const std::vector<std::uint8_t>& back) {
    zorvad::setEchoMode(mode);
    QuietLine inner;
    Heard heard;
    LineRecorder recorder(inner, [&](std::uint8_t byte, Direction direction, pc::Nanoseconds) {
        (direction == Direction::Request ? heard.requests : heard.replies).push_back(byte);
    });
    for (std::uint8_t b : sent) recorder.transmit(b);
    for (std::uint8_t b : back) recorder.receiveFromLine(b, false);
    zorvad::setEchoMode(zorvad::EchoMode::Auto);
    return heard;
}

TEST(LineRecorder, AnEchoIsLeftOutOnlyWhereTheLineEchoes) {
    const std::vector<std::uint8_t> request = {0x01, '0', '1', '4'};
    const std::vector<std::uint8_t> reply = {0x01, '0', '1', '4', '5'};
    std::vector<std::uint8_t> both = request;
    both.insert(both.end(), reply.begin(), reply.end());

    const Heard echoing = pass(zorvad::EchoMode::On, request, both);
    EXPECT_EQ(echoing.requests, request);
    EXPECT_EQ(echoing.replies, reply);
    // Off, a reply equal to its request is the line's, byte for byte.
    const Heard quiet = pass(zorvad::EchoMode::Off, request, both);
    EXPECT_EQ(quiet.replies, both);
    // An echo that breaks off: from the first byte that is not the request's, all is the line's.
    const std::vector<std::uint8_t> cut = {0x01, '0', 0x01, '0', '1'};
    EXPECT_EQ(pass(zorvad::EchoMode::On, request, cut).replies, (std::vector<std::uint8_t>{0x01, '0', '1'}));
}

}  // namespace
