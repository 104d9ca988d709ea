// The request reader: sync on 01h, resync after garbage, broken-off frames and pauses.
#include <gtest/gtest.h>

#include <random>

#include "SimTestSupport.h"
#include "sim/FrameReader.h"

using namespace simtest;

namespace {

std::vector<std::uint8_t> bytes(const sim::Frame& f) { return {f.begin(), f.end()}; }

std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

sim::Simulator plainLine() {
    sim::ControllerConfig c;
    c.address = 1;
    return sim::Simulator({c});
}

}  // namespace

TEST(Framing, GarbageAndBrokenOffFramesBeforeARequestAreSkipped) {
    const auto good = bytes(request(1, '4'));
    const std::vector<std::uint8_t> partial(good.begin(), good.begin() + 10);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> before;
    };
    const Case cases[] = {
        {"noise", {0x00, 0xFF, 0x55, 0x30, 0x02, 0x03}},
        {"a start byte alone", {0x01}},
        {"a broken-off frame", partial},
        {"two broken-off frames", partial + partial},
        {"a start byte and a wrong text marker", {0x01, '0', '1', '4', 'X'}},
        {"a full frame minus its end", std::vector<std::uint8_t>(good.begin(), good.begin() + 21)},
    };
    for (const Case& c : cases) {
        sim::Simulator simulator = plainLine();
        Master master(simulator);
        master.send(c.before + good);
        const auto out = master.listen();
        ASSERT_EQ(out.size(), 23u) << c.name;
        EXPECT_EQ(out[18].byte, '0') << c.name;
    }
}

TEST(Framing, StartByteAsCheckByteIsPartOfTheFrame) {
    // A parameter character chosen so that the check byte is 01h: the reader must not take
    // it for the start of a new frame.
    sim::Frame f = request(1, '4');
    f[20] = 0;
    f[20] = static_cast<std::uint8_t>(sim::checkByte(f) ^ 0x01);
    f[22] = sim::checkByte(f);
    ASSERT_EQ(f[22], 0x01);
    sim::Simulator simulator = plainLine();
    Master master(simulator);
    master.send(f);
    const auto out = master.listen();
    ASSERT_EQ(out.size(), 23u);
    EXPECT_EQ(out[18].byte, '0');
}

TEST(Framing, PauseBreaksAFrameOffAndTheNextStartByteBeginsAnew) {
    const auto good = bytes(request(1, '4'));
    sim::Simulator simulator = plainLine();
    Master master(simulator);
    // 22 bytes of a frame, a long pause, then a whole frame: the leftover 01h must not be taken
    // as the first frame's check byte.
    master.send(std::vector<std::uint8_t>(good.begin(), good.begin() + 22));
    master.wait(50 * kMs);
    master.send(good);
    const auto out = master.listen();
    ASSERT_EQ(out.size(), 23u);
    EXPECT_EQ(out[18].byte, '0');

    // Without the pause the same bytes make one frame with a wrong check byte, and the rest is noise.
    sim::Simulator again = plainLine();
    Master quick(again);
    quick.send(std::vector<std::uint8_t>(good.begin(), good.begin() + 22) + good);
    const auto first = quick.listen();
    ASSERT_GE(first.size(), 23u);
    EXPECT_EQ(first[18].byte, '3');
}

TEST(Framing, MasterThatStallsMidFrameIsStillAnswered) {
    const auto good = bytes(request(1, '4'));
    for (std::size_t cut : {1u, 4u, 12u, 21u, 22u}) {
        sim::Simulator simulator = plainLine();
        Master master(simulator);
        master.send(std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)));
        master.wait(30 * kMs);
        master.send(std::vector<std::uint8_t>(good.begin() + static_cast<long>(cut), good.end()));
        const auto out = master.listen();
        ASSERT_EQ(out.size(), 23u) << "cut at " << cut;
        EXPECT_EQ(out[18].byte, '0') << "cut at " << cut;
    }
}

TEST(Framing, RandomGarbageNeverStallsTheReader) {
    std::mt19937 random(7);
    sim::Simulator simulator = plainLine();
    Master master(simulator);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint8_t> garbage(random() % 60);
        for (auto& b : garbage) b = static_cast<std::uint8_t>(random());
        master.send(garbage);
        master.wait(50 * kMs);  // whatever the garbage started is broken off by the pause
        master.send(request(1, '4'));
        const auto out = master.listen(100 * kMs);
        ASSERT_GE(out.size(), 23u) << "round " << round;
        EXPECT_EQ(out[out.size() - 23].byte, 0x01);
        EXPECT_EQ(out[out.size() - 5].byte, '0') << "round " << round;
    }
}

TEST(Framing, ReaderReportsWhatItSkips) {
    sim::FrameReader reader(10 * kMs);
    Nanoseconds t = 0;
    for (std::uint8_t b : std::initializer_list<std::uint8_t>{0x00, 0x01, 0x30, 0x01})
        EXPECT_FALSE(reader.push(b, t += kMs));
    EXPECT_EQ(reader.takeSkipped(), (std::vector<std::uint8_t>{0x00, 0x01, 0x30}));
    EXPECT_TRUE(reader.collecting());
    EXPECT_TRUE(reader.takeSkipped().empty());
}

TEST(Framing, RequestsWhileAReplyIsDueAreLostAsOnAHalfDuplexLine) {
    sim::Simulator simulator = plainLine();
    // A master that never waits, on a pty that carries bytes far faster than the line speed:
    // a thousand requests within a tenth of a second.
    Nanoseconds t = 0;
    for (int i = 0; i < 1000; ++i) {
        for (std::uint8_t b : request(1, i % 2 ? 'T' : '4')) simulator.receive(b, t += 4'000);
        simulator.takeOutput(t);
    }
    // The one reply in hand is all that is still to come.
    std::size_t tail = simulator.takeOutput(t + 100 * kMs).size();
    EXPECT_LE(tail, 23u) << "replies piled up";
    EXPECT_TRUE(simulator.takeOutput(t + 10'000 * kMs).empty()) << "stale replies still coming";
    // Once the line is quiet, the controller answers again at once.
    Master master(simulator);
    master.now = t + 10'000 * kMs;
    EXPECT_EQ(master.exchange(request(1, '4')).size(), 23u);
}

// An echoing converter: every byte the master sends comes back as it passes, flagged as the echo,
// before the reply; an absent controller leaves the echo alone on the line.
TEST(Framing, AnEchoingLineHandsEveryRequestBackBeforeTheReply) {
    sim::Simulator simulator = plainLine();
    simulator.setEcho(true);
    Master master(simulator);
    for (int address : {1, 3}) {
        const sim::Frame frame = request(address, '4');
        std::vector<sim::Simulator::TimedByte> heard;
        for (std::uint8_t b : bytes(frame)) {
            master.send(std::vector<std::uint8_t>{b});
            for (const auto& out : simulator.takeOutput(master.now)) heard.push_back(out);
            ASSERT_FALSE(heard.empty());
            EXPECT_EQ(heard.back().at, master.now) << "back as it passes";
        }
        for (const auto& out : master.listen()) heard.push_back(out);
        ASSERT_EQ(heard.size(), address == 1 ? 46u : 23u) << address;
        for (std::size_t i = 0; i < 23; ++i) {
            EXPECT_TRUE(heard[i].echo);
            EXPECT_EQ(heard[i].byte, frame[i]);
        }
        for (std::size_t i = 23; i < heard.size(); ++i) EXPECT_FALSE(heard[i].echo);
        if (address == 1) {
            EXPECT_EQ(heard[23 + 20].byte, '5') << "the reply as on a quiet line";
        }
    }
}
