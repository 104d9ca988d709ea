// The monitor's cut of a byte stream into frames and its pairing of requests and replies: by time
// (the reply window), by address (the link's rule), with the exchange's time-out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/monitor/MonitorPairing.h"
#include "tests/unit/cli/MonitorLine.h"

namespace clitest {
namespace {

constexpr pc::Nanoseconds kMs = pc::kMillisecond;
constexpr pc::Nanoseconds kFrameTime = 23 * kCharacter;

struct Burst {
    std::vector<std::uint8_t> bytes;
    pc::Nanoseconds gapMs;  // from the end of the previous burst (its last byte) to this one's first
};

// What the events read as, one word each: "exchange", "exchange:11", "unanswered", "bad:check",
// "bad:framing", "bad:cut", "noise:3" (the number of bytes), "other" for a reply to another command.
std::string word(const MonitorEvent& e) {
    switch (e.type) {
        case EventType::Exchange:
            return std::string("exchange") + (e.result != 0 ? ":" + std::to_string(e.result) : "") +
                   (e.otherCommand ? ":other" : "");
        case EventType::Unanswered: return "unanswered";
        case EventType::BadFrame:
            return e.fault == FrameFault::Check     ? "bad:check"
                   : e.fault == FrameFault::Framing ? "bad:framing"
                                                    : "bad:cut";
        case EventType::Noise: return "noise:" + std::to_string(e.bytes.size());
    }
    return "?";
}

std::vector<MonitorEvent> heard(const std::vector<Burst>& bursts, int replyWindowMs = 150) {
    zorvad::cli::FrameSplitter splitter(zorvad::cli::exchangeTimeout());
    zorvad::cli::ExchangePairer pairer(replyWindowMs * kMs, zorvad::cli::exchangeTimeout());
    std::vector<MonitorEvent> events;
    std::vector<zorvad::cli::LinePiece> pieces;
    pc::Nanoseconds at = 0;
    for (const Burst& burst : bursts) {
        at += burst.gapMs * kMs;
        for (const StampedByte& b : paced(burst.bytes, at)) {
            pieces.clear();
            splitter.push(b, pieces);
            for (const auto& p : pieces) pairer.piece(p, Direction::Unknown, events);
            at = b.at;
        }
    }
    // A second of quiet: the time-outs fall due.
    pieces.clear();
    splitter.advance(at + pc::kSecond, pieces);
    for (const auto& p : pieces) pairer.piece(p, Direction::Unknown, events);
    pairer.advance(at + pc::kSecond, events);
    return events;
}

std::vector<std::string> words(const std::vector<MonitorEvent>& events) {
    std::vector<std::string> out;
    for (const MonitorEvent& e : events) out.push_back(word(e));
    return out;
}

std::vector<std::uint8_t> withByte(std::vector<std::uint8_t> bytes, std::size_t at, std::uint8_t value) {
    bytes[at] = value;
    return bytes;
}

// With its check byte made right again.
std::vector<std::uint8_t> withData(std::vector<std::uint8_t> bytes, std::size_t at, std::uint8_t value) {
    bytes[at] = value;
    zorvad::Frame f{};
    std::copy(bytes.begin(), bytes.end(), f.begin());
    bytes[22] = zorvad::frameCheck(f);
    return bytes;
}

std::vector<std::uint8_t> cut(std::vector<std::uint8_t> bytes, std::size_t keep) {
    bytes.resize(keep);
    return bytes;
}

TEST(MonitorPairing, EventsByTimeAddressAndShape) {
    const auto test5 = frameBytes("05", '4');
    const auto reply5 = frameBytes("05", '4', "000800", "000000", "0005");
    const auto test6 = frameBytes("06", '4');
    // "8" with "0000": the reply is its request byte for byte.
    const auto params3 = frameBytes("03", '8');
    const struct {
        const char* name;
        std::vector<Burst> bursts;
        std::vector<std::string> expected;
        int replyWindowMs;
    } cases[] = {
        {"a reply 5 ms after its request", {{test5, 0}, {reply5, 5}}, {"exchange"}, 150},
        {"no reply at all", {{test5, 0}}, {"unanswered"}, 150},
        {"the master's next request inside the time-out, after the window",
         {{test5, 0}, {test6, 330}, {frameBytes("06", '4', "000800", "000000", "0005"), 4}},
         {"unanswered", "exchange"},
         150},
        {"a reply that is its request byte for byte", {{params3, 0}, {params3, 4}}, {"exchange"}, 150},
        // Taken for the master's next request, which goes unanswered in its turn.
        {"a frame in the window naming neither address character",
         {{test5, 0}, {frameBytes("1C", '4'), 4}},
         {"unanswered", "unanswered"},
         150},
        {"a late reply, past the window", {{test5, 0}, {reply5, 200}}, {"unanswered", "unanswered"}, 150},
        {"... inside a wider window", {{test5, 0}, {reply5, 200}}, {"exchange"}, 250},
        {"a wrong check byte in the reply",
         {{test5, 0}, {withByte(reply5, 22, 0x00), 4}},
         {"bad:check", "exchange:11"},
         150},
        {"02h out of place", {{withByte(test5, 4, 0x20), 0}}, {"bad:framing"}, 150},
        {"a reply cut short by a pause", {{test5, 0}, {cut(reply5, 10), 4}}, {"bad:cut", "unanswered"}, 150},
        {"noise before a request", {{{0xFF, 0x00, 0x7E}, 0}, {test5, 2}, {reply5, 4}}, {"noise:3", "exchange"}, 150},
        {"a reply to another command", {{test5, 0}, {frameBytes("05", 'T'), 4}}, {"exchange:other"}, 150},
        {"03h out of place", {{withByte(test5, 21, 0x04), 0}}, {"bad:framing"}, 150},
        // The window runs from the request's last byte to the reply's first.
        {"a reply at the window's end", {{test5, 0}, {reply5, 150}}, {"exchange"}, 150},
        {"a reply just past it", {{test5, 0}, {reply5, 151}}, {"unanswered", "unanswered"}, 150},
        // A reply broken off, then the master's next request: the start byte after the pause
        // begins a frame of its own, the cut reply answers nothing.
        {"a cut reply, the next request 50 ms later",
         {{test6, 0}, {cut(frameBytes("06", '4', "000800", "000000", "0005"), 12), 4}, {test5, 50}, {reply5, 4}},
         {"bad:cut", "unanswered", "exchange"},
         150},
        {"... 200 ms later",
         {{test6, 0}, {cut(frameBytes("06", '4', "000800", "000000", "0005"), 12), 4}, {test5, 200}, {reply5, 4}},
         {"bad:cut", "unanswered", "exchange"},
         150},
        {"... 330 ms later, unanswered",
         {{test6, 0}, {cut(frameBytes("06", '4', "000800", "000000", "0005"), 12), 4}, {test5, 330}},
         {"bad:cut", "unanswered", "unanswered"},
         150},
        {"... 25 ms later",
         {{test6, 0}, {cut(test6, 12), 4}, {test5, 25}, {reply5, 4}},
         {"bad:cut", "unanswered", "exchange"},
         150},
        // 01h inside a frame with no pause is a byte of it.
        {"a start byte among a frame's own", {{withData(test5, 10, 0x01), 0}, {reply5, 4}}, {"exchange"}, 150},
        // ... late in a frame too: the pause runs from the byte before it, not from the frame's start.
        {"a start byte 21 characters into a frame",
         {{withData(test5, 21 - 1, 0x01), 0}, {reply5, 4}},
         {"exchange"},
         150},
        // A frame held up inside (an adapter's latency timer) goes on with any byte but a start.
        {"a request paused inside",
         {{cut(test5, 12), 0}, {std::vector<std::uint8_t>(test5.begin() + 12, test5.end()), 30}, {reply5, 4}},
         {"exchange"},
         150},
        // The highest address, and letters of either case in the reply as the link takes them.
        {"address 16",
         {{frameBytes("10", '4'), 0}, {frameBytes("10", '4', "000800", "000000", "0005"), 4}},
         {"exchange"},
         150},
        {"address 10, the reply in small letters",
         {{frameBytes("0A", '4'), 0}, {frameBytes("0a", '4'), 4}},
         {"exchange"},
         150},
        {"address 15, the reply in small letters",
         {{frameBytes("0F", '4'), 0}, {frameBytes("0f", '4'), 4}},
         {"exchange"},
         150},
        {"address 1 is not 0A in small letters",
         {{frameBytes("01", '4'), 0}, {frameBytes("0a", '4'), 4}},
         {"unanswered", "unanswered"},
         150},
        {"the character after F is no address letter",
         {{frameBytes("0F", '4'), 0}, {frameBytes("0G", '4'), 4}},
         {"unanswered", "unanswered"},
         150},
        {"nor after f", {{frameBytes("0F", '4'), 0}, {frameBytes("0g", '4'), 4}}, {"unanswered", "unanswered"}, 150},
        // Only the letters have a small form: a digit's "small letter" is another character.
        {"no small form of a digit",
         {{frameBytes("01", '4'), 0}, {frameBytes("0Q", '4'), 4}},
         {"unanswered", "unanswered"},
         150},
    };
    for (const auto& c : cases) EXPECT_EQ(words(heard(c.bursts, c.replyWindowMs)), c.expected) << c.name;
}

TEST(MonitorPairing, StampsDelayAndTheCheckByteSeenAndExpected) {
    const auto request = frameBytes("01", '4');
    const auto reply = frameBytes("01", '4', "000800", "000000", "0005");
    std::vector<MonitorEvent> events = heard({{request, 0}, {reply, 7}});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].address, 1);
    EXPECT_EQ(events[0].request.first, 0);
    EXPECT_EQ(events[0].request.last, 22 * kCharacter);
    EXPECT_EQ(events[0].delay(), 7 * kMs);
    EXPECT_EQ(events[0].at, events[0].reply.last);
    EXPECT_EQ(events[0].reply.last - events[0].reply.first, kFrameTime - kCharacter);

    events = heard({{request, 0}, {withByte(reply, 22, 0x55), 7}});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].bytes[22], 0x55);
    EXPECT_EQ(events[0].direction, Direction::Reply);
    EXPECT_EQ(events[1].result, 11);

    // Unanswered when the time-out (7 ticks) has run from the request's last byte.
    events = heard({{request, 0}});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at, events[0].request.last + zorvad::cli::exchangeTimeout());
    EXPECT_NEAR(static_cast<double>(zorvad::cli::exchangeTimeout()) / 1e6, 384.5, 0.1);
}

// The address a frame names: two hexadecimal digits of either case, 0..16.
TEST(MonitorPairing, TheAddressAFrameNames) {
    const std::pair<const char*, int> cases[] = {
        {"00", 0},  {"09", 9},  {"0A", 10}, {"0a", 10}, {"0F", 15}, {"0f", 15}, {"10", 16},
        {"11", -1}, {"1A", -1}, {"FF", -1}, {"0/", -1}, {"0:", -1}, {"0@", -1}, {"0G", -1},
        {"0`", -1}, {"0g", -1}, {"/0", -1}, {":0", -1}, {" 1", -1},
    };
    for (const auto& [text, address] : cases) {
        zorvad::Frame f{};
        const auto bytes = frameBytes(text, '4');
        std::copy(bytes.begin(), bytes.end(), f.begin());
        EXPECT_EQ(zorvad::cli::frameAddress(f), address) << text;
    }
}

// What waits when the line goes quiet or listening ends comes out as it is.
TEST(MonitorPairing, WhatIsHeldEndsAtTheEnd) {
    zorvad::cli::FrameSplitter splitter(zorvad::cli::exchangeTimeout());
    std::vector<zorvad::cli::LinePiece> pieces;
    for (const StampedByte& b : paced({0x55, 0xAA}, 0)) splitter.push(b, pieces);
    for (const StampedByte& b : paced(cut(frameBytes("03", '4'), 5), 3 * kCharacter)) splitter.push(b, pieces);
    EXPECT_EQ(splitter.awaited(), 18u);
    ASSERT_EQ(pieces.size(), 1u);  // the noise, ended by the start byte
    EXPECT_EQ(pieces[0].kind, zorvad::cli::PieceKind::Noise);
    EXPECT_EQ(pieces[0].bytes.size(), 2u);
    EXPECT_EQ(pieces[0].last, kCharacter);
    pieces.clear();
    for (const StampedByte& b : paced({0x01}, 100 * kMs)) splitter.push(b, pieces);
    ASSERT_EQ(pieces.size(), 1u);  // a start byte after 20 ms starts anew
    EXPECT_EQ(pieces[0].kind, zorvad::cli::PieceKind::CutShort);
    EXPECT_EQ(pieces[0].bytes.size(), 5u);
    pieces.clear();
    for (const StampedByte& b : paced({0x30, 0x35}, 100 * kMs + kCharacter)) splitter.push(b, pieces);
    splitter.finish(pieces);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].kind, zorvad::cli::PieceKind::CutShort);
    EXPECT_EQ(pieces[0].bytes, (std::vector<std::uint8_t>{0x01, 0x30, 0x35}));
    EXPECT_EQ(splitter.awaited(), 0u);
    // Noise held when listening ends comes out too.
    pieces.clear();
    for (const StampedByte& b : paced({0x7E, 0x7E}, pc::kSecond / 2)) splitter.push(b, pieces);
    splitter.finish(pieces);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].kind, zorvad::cli::PieceKind::Noise);
    EXPECT_EQ(pieces[0].bytes.size(), 2u);
    // A short run of noise waits for the pause, then comes out whole.
    pieces.clear();
    for (const StampedByte& b : paced({0x7E, 0x7E, 0x7E}, pc::kSecond)) splitter.push(b, pieces);
    splitter.advance(pc::kSecond + 2 * kCharacter + zorvad::cli::exchangeTimeout(), pieces);
    EXPECT_TRUE(pieces.empty());
    splitter.advance(pc::kSecond + 2 * kCharacter + zorvad::cli::exchangeTimeout() + 1, pieces);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].bytes.size(), 3u);
}

TEST(MonitorPairing, NoiseComesInBoundedRunsWhateverTheFlood) {
    std::vector<std::uint8_t> flood(10000, 0x55);
    const std::vector<MonitorEvent> events = heard({{flood, 0}});
    ASSERT_EQ(events.size(), (flood.size() + zorvad::cli::kNoiseRun - 1) / zorvad::cli::kNoiseRun);
    for (const MonitorEvent& e : events) EXPECT_LE(e.bytes.size(), zorvad::cli::kNoiseRun);
}

}  // namespace
}  // namespace clitest
