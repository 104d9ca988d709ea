// zorvad-sim's serving loop against a scripted master on a clock of its own: the wire's pace both
// ways, the master's adapter, a flood held to a second of the line, and the tap at the wire's times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "SimTestSupport.h"
#include "sim/SimServer.h"

namespace {

using simtest::characterTime;
using simtest::kMs;
using simtest::request;

struct Timed {
    sim::Nanoseconds at;
    std::vector<std::uint8_t> bytes;
};

// The master's side of a pty: writes at the times of its script, records what it is handed, and
// stops the loop at `stopAt`. Time moves only in wait(), to what the loop waits for.
class ScriptedMaster : public sim::LineEnd {
public:
    std::vector<Timed> script;  // in time order
    sim::Nanoseconds stopAt = 10 * 1000 * kMs;
    std::vector<Timed> handed;

    std::int64_t now() override { return now_; }
    Wait wait(std::int64_t deadline, std::vector<std::uint8_t>& input) override {
        if (next_ < script.size() && script[next_].at <= std::min(deadline, stopAt)) {
            now_ = std::max(now_, script[next_].at);
            const auto& bytes = script[next_++].bytes;
            input.insert(input.end(), bytes.begin(), bytes.end());
            return Wait::Input;
        }
        if (stopAt <= deadline) {
            now_ = stopAt;
            return Wait::Stop;
        }
        now_ = std::max(now_, deadline);
        return Wait::Timeout;
    }
    void write(const std::vector<std::uint8_t>& bytes) override { handed.push_back({now_, bytes}); }
    std::string problem() const override { return ""; }

    void writeAt(sim::Nanoseconds at, const sim::Frame& frame) {
        script.push_back({at, std::vector<std::uint8_t>(frame.begin(), frame.end())});
    }

private:
    std::size_t next_ = 0;
    sim::Nanoseconds now_ = 0;
};

std::vector<sim::ControllerConfig> plainLine() {
    std::vector<sim::ControllerConfig> line;
    for (const char* spec : {"1:plain", "2:plain"}) {
        std::string error;
        line.push_back(*sim::parseControllerSpec(spec, error));
    }
    return line;
}

constexpr sim::Nanoseconds kWritten = 100 * kMs;
constexpr sim::Nanoseconds kTurnaround = 3 * kMs;
// Character times are whole nanoseconds, the simulator's reckoning exact: they differ by rounding.
constexpr sim::Nanoseconds kRounding = 100;

TEST(SimServer, RepliesReachTheMasterAsItsAdapterHandsThemOver) {
    const sim::Nanoseconds c = characterTime(9600);
    // A request written in one go is in 23 characters later; the reply's first byte is through
    // a turnaround and a character after that.
    const sim::Nanoseconds first = kWritten + 23 * c + kTurnaround + c;
    struct Case {
        const char* what;
        sim::LineModel model;
        std::vector<std::size_t> sizes;  // of the writes
        sim::Nanoseconds firstAt, lastAt;
    };
    const Case cases[] = {
        {"the wire's pace: byte by byte", {}, std::vector<std::size_t>(23, 1), first, first + 22 * c},
        {"chunks of 16, 16 ms latency", {true, true, 16, 16 * kMs}, {16, 7}, first + 15 * c, first + 22 * c + 16 * kMs},
        {"chunks of 64, 2 ms latency",
         {true, true, 64, 2 * kMs},
         {23},
         first + 22 * c + 2 * kMs,
         first + 22 * c + 2 * kMs},
        {"no pacing: in at once, out whole when ready",
         {true, false},
         {23},
         kWritten + kTurnaround,
         kWritten + kTurnaround},
    };
    for (const Case& k : cases) {
        sim::Simulator simulator(plainLine(), 9600);
        ScriptedMaster master;
        master.writeAt(kWritten, request(1, '4', 123456));
        master.stopAt = 500 * kMs;
        sim::SimServer server(simulator, master, k.model);
        EXPECT_EQ(server.run(), sim::SimServer::Ended::Stopped);
        std::vector<std::size_t> sizes;
        for (const Timed& w : master.handed) sizes.push_back(w.bytes.size());
        EXPECT_EQ(sizes, k.sizes) << k.what;
        ASSERT_FALSE(master.handed.empty()) << k.what;
        EXPECT_LE(std::abs(master.handed.front().at - k.firstAt), kRounding) << k.what;
        EXPECT_LE(std::abs(master.handed.back().at - k.lastAt), kRounding) << k.what;
        EXPECT_EQ(master.handed.front().bytes.front(), 0x01) << k.what;
    }
}

// The tap is on the wire: both directions at the wire's times, whatever the master's pty and
// adapter do, so the reply follows the request's last byte by the turnaround.
TEST(SimServer, TheTapGivesBothDirectionsAtTheWiresTimes) {
    for (const int baud : {9600, 19200}) {
        const sim::Nanoseconds c = characterTime(baud);
        sim::Simulator simulator(plainLine(), baud);
        ScriptedMaster master;
        master.writeAt(kWritten, request(2, '4', 1000));
        master.stopAt = 500 * kMs;
        std::vector<Timed> tapped;
        sim::Tap tap([&](const std::vector<std::uint8_t>& bytes) { tapped.push_back({master.now(), bytes}); });
        sim::SimServer server(simulator, master, {true, true, 64, 16 * kMs}, &tap);
        server.run();
        std::vector<sim::Nanoseconds> times;
        for (const Timed& t : tapped)
            for (std::size_t i = 0; i < t.bytes.size(); ++i) times.push_back(t.at);
        ASSERT_EQ(times.size(), 46u) << baud;
        for (std::size_t i = 0; i < 23; ++i)
            EXPECT_LE(std::abs(times[i] - kWritten - static_cast<sim::Nanoseconds>(i + 1) * c), kRounding);
        // From the end of the request's last byte to the start of the reply's first.
        EXPECT_LE(std::abs(times[23] - c - times[22] - kTurnaround), kRounding) << baud;
        for (std::size_t i = 24; i < 46; ++i)
            EXPECT_LE(std::abs(times[i] - times[i - 1] - c), kRounding) << baud << " byte " << i;
        EXPECT_EQ(tap.passedBytes(), 46);
    }
}

// 3000 requests written at once: the wire cannot carry them, so at most a second of them is held
// and answered. A master that polls again meanwhile is answered within a second and a half, and
// no stale reply follows.
TEST(SimServer, AfterAFloodANewRequestIsAnsweredSoonAndNothingStaleFollows) {
    const sim::Nanoseconds c = characterTime(9600);
    sim::Simulator simulator(plainLine(), 9600);
    ScriptedMaster master;
    Timed flood{kWritten, {}};
    const sim::Frame stale = request(1, '4', 123456);
    for (int i = 0; i < 3000; ++i) flood.bytes.insert(flood.bytes.end(), stale.begin(), stale.end());
    master.script.push_back(flood);
    for (sim::Nanoseconds at = kWritten + 250 * kMs; at < kWritten + 3000 * kMs; at += 250 * kMs)
        master.writeAt(at, request(2, '4', 1000));
    master.stopAt = kWritten + 4000 * kMs;
    sim::SimServer server(simulator, master, {});
    server.run();
    EXPECT_GE(server.droppedInput(), 3000u * 23u - 960u);

    // Reply frames by the address they come from: their first byte, and the address characters.
    std::vector<std::uint8_t> stream;
    std::vector<sim::Nanoseconds> at;
    for (const Timed& w : master.handed)
        for (std::uint8_t b : w.bytes) {
            stream.push_back(b);
            at.push_back(w.at);
        }
    const auto fresh = sim::encodeAddress(2);
    sim::Nanoseconds firstFresh = -1, lastStale = -1;
    for (std::size_t i = 0; i + 23 <= stream.size(); ++i) {
        if (stream[i] != 0x01) continue;
        const bool isFresh = stream[i + 1] == fresh[0] && stream[i + 2] == fresh[1];
        if (isFresh && firstFresh < 0) firstFresh = at[i];
        if (!isFresh) lastStale = at[i];
        i += 22;
    }
    ASSERT_GT(firstFresh, 0) << "the new request was never answered";
    EXPECT_LE(firstFresh - kWritten, 1500 * kMs);
    EXPECT_LT(lastStale, firstFresh) << "a stale reply after the new one";
    EXPECT_LT(lastStale - kWritten, 960 * c + 30 * kMs) << "stale replies beyond a second of the line";
}

}  // namespace
