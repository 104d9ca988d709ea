// When the monitor takes the bytes of a device's reads to have come: from each read's time and the
// line's pace, whatever chunks an adapter hands them over in; and the reply delays that come of it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/monitor/MonitorPairing.h"
#include "cli/monitor/ReadStamps.h"
#include "tests/unit/cli/MonitorLine.h"

namespace clitest {
namespace {

constexpr pc::Nanoseconds kMs = pc::kMillisecond;
constexpr pc::Nanoseconds kAt19200 = 520'833;

struct Read {
    std::size_t count;
    pc::Nanoseconds at;
    bool waited = false;
};

std::vector<pc::Nanoseconds> stamps(const std::vector<Read>& reads, pc::Nanoseconds character) {
    zorvad::cli::ReadStamper stamper;
    std::vector<StampedByte> out;
    const std::vector<std::uint8_t> bytes(64, 0x55);
    for (const Read& r : reads) stamper.read(bytes.data(), r.count, r.at, character, r.waited, out);
    std::vector<pc::Nanoseconds> at;
    for (const StampedByte& b : out) at.push_back(b.at);
    return at;
}

TEST(ReadStamps, TheLastAtTheReadTheRestAtTheLinesPace) {
    const pc::Nanoseconds c = kCharacter;
    const struct {
        const char* name;
        std::vector<Read> reads;
        std::vector<pc::Nanoseconds> expected;
    } cases[] = {
        {"one read", {{3, 10 * kMs}}, {10 * kMs - 2 * c, 10 * kMs - c, 10 * kMs}},
        {"reads a pause apart", {{2, 10 * kMs}, {1, 30 * kMs}}, {10 * kMs - c, 10 * kMs, 30 * kMs}},
        // The wire cannot have brought the second read's first byte before the first read's last.
        {"a read that overlaps the one before",
         {{2, 10 * kMs}, {2, 10 * kMs + c / 2}},
         {10 * kMs - c, 10 * kMs, 10 * kMs + c, 10 * kMs + 2 * c}},
        {"bytes a character apart, one a read", {{1, c}, {1, 2 * c}, {1, 3 * c}}, {c, 2 * c, 3 * c}},
        // Put off for the rest of a frame: the bytes came back to back after the last one.
        {"a read the monitor held",
         {{2, 10 * kMs}, {2, 20 * kMs, true}},
         {10 * kMs - c, 10 * kMs, 10 * kMs + c, 10 * kMs + 2 * c}},
        {"the first read of all held", {{2, 10 * kMs, true}}, {10 * kMs - c, 10 * kMs}},
    };
    for (const auto& k : cases) EXPECT_EQ(stamps(k.reads, c), k.expected) << k.name;
}

// A request in one write, the reply in one write D ms later, as a pty or an adapter hands them
// over: the reply's first byte came 22 characters before its read, and never sooner than a
// character after the request's last.
std::vector<MonitorEvent> exchangesOf(
    const std::vector<std::pair<std::vector<Read>, std::vector<std::uint8_t>>>& frames, pc::Nanoseconds character) {
    zorvad::cli::ReadStamper stamper;
    zorvad::cli::FrameSplitter splitter(zorvad::cli::exchangeTimeout());
    zorvad::cli::ExchangePairer pairer(150 * kMs, zorvad::cli::exchangeTimeout());
    std::vector<MonitorEvent> events;
    std::vector<zorvad::cli::LinePiece> pieces;
    std::vector<StampedByte> stamped;
    for (const auto& [reads, bytes] : frames) {
        std::size_t from = 0;
        for (const Read& r : reads) {
            stamped.clear();
            stamper.read(bytes.data() + from, r.count, r.at, character, r.waited, stamped);
            from += r.count;
            for (const StampedByte& b : stamped) {
                pieces.clear();
                splitter.push(b, pieces);
                for (const auto& p : pieces) pairer.piece(p, Direction::Unknown, events);
            }
        }
    }
    return events;
}

TEST(ReadStamps, DelaysOfRepliesHandedOverInChunks) {
    const auto request = frameBytes("01", '4');
    const auto reply = frameBytes("01", '4', "000800", "000000", "0005");
    const pc::Nanoseconds t = 100 * kMs;
    const struct {
        const char* name;
        pc::Nanoseconds character;
        std::vector<Read> requestReads, replyReads;
        pc::Nanoseconds delay;
    } cases[] = {
        {"19200, each in one write, 20 ms apart", kAt19200, {{23, t}}, {{23, t + 20 * kMs}}, 20 * kMs - 22 * kAt19200},
        {"... 30 ms", kAt19200, {{23, t}}, {{23, t + 30 * kMs}}, 30 * kMs - 22 * kAt19200},
        {"... 50 ms", kAt19200, {{23, t}}, {{23, t + 50 * kMs}}, 50 * kMs - 22 * kAt19200},
        // 20 ms is less than the reply's own 23 characters at 9600: it came right after the request.
        {"9600, 20 ms apart", kCharacter, {{23, t}}, {{23, t + 20 * kMs}}, kCharacter},
        {"9600, 30 ms apart", kCharacter, {{23, t}}, {{23, t + 30 * kMs}}, 30 * kMs - 22 * kCharacter},
        // An adapter's chunks of 8 at the line's pace, the reply 3 ms after the request.
        {"chunks of 8 on time",
         kAt19200,
         {{8, t + 7 * kAt19200}, {8, t + 15 * kAt19200}, {7, t + 22 * kAt19200}},
         {{8, t + 22 * kAt19200 + 3 * kMs + 8 * kAt19200},
          {8, t + 22 * kAt19200 + 3 * kMs + 16 * kAt19200},
          {7, t + 22 * kAt19200 + 3 * kMs + 23 * kAt19200}},
         3 * kMs + kAt19200},
        // The rest of the request read late, after the monitor's hold: its last byte stays where
        // the wire put it.
        {"the request's rest read after a hold",
         kAt19200,
         {{8, t + 7 * kAt19200}, {15, t + 40 * kAt19200, true}},
         {{23, t + 22 * kAt19200 + 3 * kMs + 23 * kAt19200}},
         3 * kMs + kAt19200},
    };
    for (const auto& k : cases) {
        const auto events = exchangesOf({{k.requestReads, request}, {k.replyReads, reply}}, k.character);
        ASSERT_EQ(events.size(), 1u) << k.name;
        ASSERT_EQ(events[0].type, EventType::Exchange) << k.name;
        EXPECT_EQ(events[0].delay(), k.delay) << k.name;
    }
}

}  // namespace
}  // namespace clitest
