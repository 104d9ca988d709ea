// The pcap file: one packet a frame with its direction, a frame cut short and noise as '?' packets
// of the bytes there were, at the host time of their last byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/record/Pcap.h"
#include "tests/support/TempDir.h"
#include "tests/unit/cli/MonitorLine.h"

namespace clitest {
namespace {

struct Packet {
    std::uint32_t microseconds = 0, length = 0, kept = 0;
    std::string data;
};

std::uint32_t le32(const std::vector<unsigned char>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
}

std::vector<Packet> packets(const std::vector<unsigned char>& file) {
    std::vector<Packet> out;
    for (std::size_t at = 24; at + 16 <= file.size();) {
        Packet p;
        p.microseconds = le32(file, at + 4);
        p.length = le32(file, at + 8);
        p.kept = le32(file, at + 12);
        if (at + 16 + p.kept > file.size()) break;
        p.data.assign(file.begin() + static_cast<long>(at + 16), file.begin() + static_cast<long>(at + 16 + p.kept));
        out.push_back(p);
        at += 16 + p.kept;
    }
    return out;
}

TEST(Pcap, FramesCutFramesAndNoise) {
    coretest::TempDir dir;
    const zorvad::cli::EventClock clock;
    zorvad::cli::RecordFile file;
    ASSERT_TRUE(file.open("line.pcap"));
    zorvad::cli::Pcap pcap(file, clock);
    ASSERT_TRUE(pcap.start());

    const auto request = frameBytes("06", '4');
    const auto reply = frameBytes("06", '4', "000800", "000000", "0005");
    const std::vector<std::uint8_t> cutReply(reply.begin(), reply.begin() + 12);
    // The clock counts from when it was made: other tests have moved the machine's time on.
    const pc::Nanoseconds t = pc::machineTime();
    pcap.frame({PieceKind::Frame, request, t, t + 2000}, Direction::Request);
    pcap.frame({PieceKind::Frame, reply, t + 3000, t + 5000}, Direction::Reply);
    pcap.frame({PieceKind::Frame, request, t + 6000, t + 7000}, Direction::Unknown);
    // Every piece is one packet as it completes, a cut frame and noise too, whatever the pairing
    // makes of it; the events add none, so that reading the file back hears the same line.
    pcap.frame({PieceKind::CutShort, cutReply, t + 8000, t + 9000}, Direction::Reply);
    pcap.frame({PieceKind::Noise, {0xFF, 0x00}, t + 10000, t + 11000}, Direction::Unknown);
    MonitorEvent cut;
    cut.type = EventType::BadFrame;
    cut.fault = FrameFault::CutShort;
    cut.direction = Direction::Reply;
    cut.bytes = cutReply;
    cut.first = t + 8000;
    cut.last = cut.at = t + 9000;
    pcap.event(cut);
    MonitorEvent noise;
    noise.type = EventType::Noise;
    noise.bytes = {0xFF, 0x00};
    noise.last = noise.at = t + 11000;
    pcap.event(noise);
    // A frame with a wrong check byte was its frame's packet already, and so were the others.
    MonitorEvent check = cut;
    check.fault = FrameFault::Check;
    check.bytes = reply;
    pcap.event(check);
    file.close();

    const auto bytes = coretest::TempDir::read("line.pcap");
    ASSERT_GE(bytes.size(), 24u);
    EXPECT_EQ(le32(bytes, 0), 0xA1B2C3D4u);
    EXPECT_EQ(le32(bytes, 20), zorvad::cli::kPcapLinkType);
    const auto got = packets(bytes);
    ASSERT_EQ(got.size(), 5u);
    const std::string requestText(request.begin(), request.end()), replyText(reply.begin(), reply.end());
    EXPECT_EQ(got[0].data, ">" + requestText);
    EXPECT_EQ(got[1].data, "<" + replyText);
    EXPECT_EQ(got[2].data, "?" + requestText);
    EXPECT_EQ(got[3].data, "?" + std::string(cutReply.begin(), cutReply.end()));
    EXPECT_EQ(got[3].length, 13u);
    EXPECT_EQ(got[4].data, std::string("?\xFF\x00", 3));
    for (const Packet& p : got) EXPECT_EQ(p.length, p.kept);
    // Stamped by the last byte, to the microsecond.
    EXPECT_EQ((got[1].microseconds + 1'000'000 - got[0].microseconds) % 1'000'000, 3u);
    EXPECT_EQ((got[3].microseconds + 1'000'000 - got[0].microseconds) % 1'000'000, 7u);
}

}  // namespace
}  // namespace clitest
