// zorvad-sim --replay: which recorded answer each request gets (the next one of the same request,
// then the last again; none for one never seen, or the fallback's), and that the capture's faults
// and delays come back on the wire as they were.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "SimTestSupport.h"
#include "capture/PcapFile.h"
#include "sim/Replay.h"
#include "sim/SimOptions.h"

namespace {

using sim::Frame;
using simtest::kMs;
using simtest::request;

constexpr std::int64_t kCharacterUs = 1042;  // at 9600 baud, as the capture files count it

std::vector<std::uint8_t> bytesOf(const Frame& f) { return {f.begin(), f.end()}; }

Frame reply(int address, char command, int number1, char status = '0') {
    Frame f = request(address, command, number1, 0, "0005");
    f[18] = static_cast<std::uint8_t>(status);
    f[22] = sim::checkByte(f);
    return f;
}

// A pcap as the monitor writes it: packets stamped with their last byte, in microseconds.
class Capture {
public:
    Capture() : file_(capture::pcapHeader()) {}
    // A packet whose first byte is at `firstMs`.
    Capture& add(char way, const std::vector<std::uint8_t>& bytes, double firstMs) {
        const auto first = static_cast<std::int64_t>(firstMs * 1000);
        const auto last = first + static_cast<std::int64_t>(bytes.size() - 1) * kCharacterUs;
        file_ += capture::pcapPacket(static_cast<capture::Way>(way), bytes, 1'700'000'000'000'000 + last);
        return *this;
    }
    // A request at `atMs` and its reply `delayMs` after the request's last byte.
    Capture& exchange(const Frame& q, const std::vector<std::uint8_t>& r, double atMs, double delayMs) {
        add('>', bytesOf(q), atMs);
        if (!r.empty()) add('<', r, atMs + 22 * kCharacterUs / 1000.0 + delayMs);
        return *this;
    }
    const std::string& bytes() const { return file_; }

private:
    std::string file_;
};

// A simulator on a hand-kept clock: the request's bytes a character apart, then what comes back.
struct Served {
    std::vector<std::uint8_t> bytes;
    std::optional<sim::Nanoseconds> delay;  // from the request's last byte to the answer's first
};

Served serve(sim::Simulator& simulator, const Frame& q, sim::Nanoseconds& t) {
    const sim::Nanoseconds character = kCharacterUs * 1000;
    for (std::uint8_t b : q) simulator.receive(b, t += character);
    const sim::Nanoseconds last = t;
    Served served;
    for (const auto& out : simulator.takeOutput(t += 3000 * kMs)) {
        if (!served.delay) served.delay = out.at - character - last;
        served.bytes.push_back(out.byte);
    }
    return served;
}

TEST(ReplayChoice, TheNextRecordedAnswerThenTheLastAgain) {
    const Frame test1 = request(1, '4'), version1 = request(1, 'U'), test2 = request(2, '4');
    const Frame dose1 = request(1, '1', 800, 1500);
    Capture c;
    c.exchange(test1, bytesOf(reply(1, '4', 100)), 0, 4)
        .exchange(version1, bytesOf(reply(1, 'U', 302012)), 100, 5)
        .exchange(test1, bytesOf(reply(1, '4', 200)), 200, 6)
        .exchange(test2, {}, 300, 0)
        .exchange(test1, bytesOf(reply(1, '4', 300)), 800, 7);
    sim::ReplayTable table;
    ASSERT_EQ(table.loadBytes(c.bytes(), 9600), std::nullopt);
    EXPECT_EQ(table.exchanges(), 5);
    struct Case {
        const char* what;
        Frame asked;
        long exchange;  // 0: the capture never saw it
    } cases[] = {
        {"first test of 1", test1, 1},
        {"second test of 1", test1, 3},
        {"version of 1", version1, 2},
        {"third test of 1", test1, 5},
        {"after the last, the last again", test1, 5},
        {"version again: its only answer", version1, 2},
        {"silent 2: its silence", test2, 4},
        {"the same command with other numbers: never seen", dose1, 0},
        {"another address: never seen", request(3, '4'), 0},
    };
    for (const Case& k : cases) {
        const sim::RecordedExchange* e = table.choose(k.asked);
        EXPECT_EQ(e == nullptr ? 0 : e->number, k.exchange) << k.what;
    }
}

TEST(ReplayChoice, OnTheWireWithItsDelayFaultsAndFallback) {
    Frame badCheck = reply(3, '4', 800);
    badCheck[22] ^= 0xFF;
    std::vector<std::uint8_t> cut = bytesOf(reply(6, '4', 800));
    cut.resize(15);
    Capture c;
    c.exchange(request(1, '4'), bytesOf(reply(1, '4', 100)), 0, 4)
        .exchange(request(3, '4'), bytesOf(badCheck), 100, 4)
        .add('>', bytesOf(request(6, '4')), 200)
        .add('?', cut, 200 + 22 * 1.042 + 4)
        .add('>', bytesOf(request(2, '4')), 700)
        .add('?', {0xFF, 0x00, 0x7E}, 700 + 22 * 1.042 + 2)
        .add('<', bytesOf(reply(2, '4', 100)), 700 + 25 * 1.042 + 2)
        .exchange(request(5, '4'), {}, 800, 0);
    struct Case {
        const char* what;
        Frame asked;
        std::optional<sim::Kind> fallback;
        std::vector<std::uint8_t> answer;
        double delayMs;
    } cases[] = {
        {"a reply after its delay", request(1, '4'), std::nullopt, bytesOf(reply(1, '4', 100)), 4},
        {"the wrong check byte as it was", request(3, '4'), std::nullopt, bytesOf(badCheck), 4},
        {"the reply cut short", request(6, '4'), std::nullopt, cut, 4},
        {"noise, then the reply", request(2, '4'), std::nullopt,
         [] {
             std::vector<std::uint8_t> v = {0xFF, 0x00, 0x7E};
             const auto r = bytesOf(reply(2, '4', 100));
             v.insert(v.end(), r.begin(), r.end());
             return v;
         }(),
         2},
        {"a silence stays a silence, fallback or not", request(5, '4'), sim::Kind::Plain, {}, 0},
        {"never seen: nothing", request(7, '4'), std::nullopt, {}, 0},
        {"never seen: the fallback's answer", request(7, '4'), sim::Kind::Plain, {0x01, '0', '7', '4'}, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        sim::SimOptions options;
        options.replay = "capture.pcap";
        options.replayFallback = k.fallback;
        sim::ReplayTable table;
        ASSERT_EQ(table.loadBytes(c.bytes(), 9600), std::nullopt);
        sim::Simulator simulator(sim::lineOf(options), 9600);
        simulator.setResponder(&table);
        sim::Nanoseconds t = 0;
        const Served served = serve(simulator, k.asked, t);
        if (k.answer.size() == 4) {  // the fallback's: its start only
            ASSERT_EQ(served.bytes.size(), 23u);
            EXPECT_EQ(std::vector<std::uint8_t>(served.bytes.begin(), served.bytes.begin() + 4), k.answer);
        } else {
            EXPECT_EQ(served.bytes, k.answer);
        }
        if (!k.answer.empty()) {
            ASSERT_TRUE(served.delay);
            EXPECT_NEAR(static_cast<double>(*served.delay) / 1e6, k.delayMs, 0.01);
        }
    }
}

// A monitor that heard the line took a reply after the time-out for a request; the request it
// answered, late, is found by its address and command. A request that came while that reply was
// due was lost on the line, and takes no turn.
TEST(ReplayChoice, ALateReplyAndTheRequestItHid) {
    const Frame test4 = request(4, '4'), test5 = request(5, '4');
    Capture c;
    c.add('>', bytesOf(test4), 0)
        .add('>', bytesOf(test5), 420)
        .add('>', bytesOf(reply(4, '4', 100)), 22 * 1.042 + 500)
        .exchange(test5, bytesOf(reply(5, '4', 100)), 1200, 4);
    sim::ReplayTable table;
    ASSERT_EQ(table.loadBytes(c.bytes(), 9600), std::nullopt);
    ASSERT_EQ(table.exchanges(), 3);
    EXPECT_TRUE(table.recorded()[1].lost);
    const sim::RecordedExchange* late = table.choose(test4);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->reply, bytesOf(reply(4, '4', 100)));
    EXPECT_NEAR(static_cast<double>(late->delay) / 1e6, 500, 0.01);
    const sim::RecordedExchange* five = table.choose(test5);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->number, 3);
}

TEST(ReplayChoice, WhatCannotBeReplayed) {
    sim::ReplayTable table;
    EXPECT_NE(table.loadBytes("hello", 9600), std::nullopt);
    EXPECT_NE(table.loadBytes(capture::pcapHeader(), 9600), std::nullopt);  // no request at all
    EXPECT_NE(table.load("/nonexistent/capture.pcap", 9600), std::nullopt);
    // A capture cut short answers with what it has.
    Capture c;
    c.exchange(request(1, '4'), bytesOf(reply(1, '4', 100)), 0, 4)
        .exchange(request(2, '4'), bytesOf(reply(2, '4', 1)), 100, 4);
    EXPECT_EQ(table.loadBytes(c.bytes().substr(0, c.bytes().size() - 3), 9600), std::nullopt);
    EXPECT_EQ(table.exchanges(), 2);
    EXPECT_TRUE(table.recorded()[1].reply.empty());
}

}  // namespace
