// The capture formats read back: pcap and pcapng in both byte orders and time units, the exchange
// log, traces; files of another link type, files cut short and files that are none of these.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/CaptureReader.h"
#include "capture/PcapFile.h"

namespace {

using capture::CaptureReader;
using capture::Record;
using capture::Way;

// Builds 23 bytes: five at the head, sixteen '0' digits, 03h and the check byte. The check is the
// exclusive-or of everything after the first byte, up to and including 03h. The sixteen equal
// digits cancel out, so frame('1', '4') gives 30h ^ 31h ^ 34h ^ 02h ^ 03h = 34h.
std::vector<std::uint8_t> frame(char address, char command) {
    std::vector<std::uint8_t> f = {0x01, '0', static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(command),
                                   0x02};
    for (int k = 0; k < 16; ++k) f.push_back('0');
    f.push_back(0x03);
    std::uint8_t check = 0;
    for (std::size_t k = 1; k < f.size(); ++k) check ^= f[k];
    f.push_back(check);
    return f;
}

// The shift binds tighter than the mask, so one byte is picked per round. 147 (93h) becomes 93 00
// 00 00, or 00 00 00 93 when big.
void put32(std::string& s, std::uint32_t v, bool big = false) {
    for (int k = 0; k < 4; ++k) s += static_cast<char>(v >> (big ? 8 * (3 - k) : 8 * k) & 0xFF);
}
void put16(std::string& s, std::uint16_t v, bool big = false) {
    s += static_cast<char>(big ? v >> 8 : v & 0xFF);
    s += static_cast<char>(big ? v & 0xFF : v >> 8);
}

struct Read {
    std::vector<Record> records;
    // Stays End when the file can't be opened at all, so a test that expects End should look at
    // openError or the record count as well.
    CaptureReader::Result end = CaptureReader::Result::End;
    std::string problem;
    bool cut = false;
    std::string openError;
};

// Collects records until next() gives anything else, then keeps that last result and the reader's
// explanation. The reader works on the caller's bytes in place, and here it is gone before they
// are.
Read readAll(const std::string& bytes) {
    Read r;
    auto reader = CaptureReader::fromBytes(bytes, r.openError);
    if (!reader) return r;
    Record record;
    while ((r.end = reader->next(record)) == CaptureReader::Result::Record) r.records.push_back(record);
    r.problem = reader->problem();
    r.cut = reader->cutShort();
    return r;
}

// A classic file by hand: either byte order, microsecond or nanosecond stamps.
std::string classic(bool big, bool nano, std::uint32_t link,
                    const std::vector<std::pair<char, std::vector<std::uint8_t>>>& packets) {
    std::string s;
    // The magic number is written in the file's own byte order, which is how a reader recognises
    // that order; its value also tells microseconds from nanoseconds. With the fields after it,
    // the file header comes to 24 bytes.
    put32(s, nano ? 0xA1B23C4D : 0xA1B2C3D4, big);
    put16(s, 2, big);
    put16(s, 4, big);
    put32(s, 0, big);
    put32(s, 0, big);
    put32(s, 65535, big);
    put32(s, link, big);
    std::uint32_t fraction = 250;
    for (const auto& [way, bytes] : packets) {
        put32(s, 1'700'000'000, big);
        put32(s, fraction, big);
        // One more than the frame, for the direction character stored ahead of it. The captured
        // and the original length are equal, as nothing was trimmed.
        put32(s, static_cast<std::uint32_t>(bytes.size() + 1), big);
        put32(s, static_cast<std::uint32_t>(bytes.size() + 1), big);
        s += way;
        s.append(bytes.begin(), bytes.end());
        fraction += 1000;
    }
    return s;
}

TEST(PcapReader, BothByteOrdersAndTimeUnits) {
    for (bool big : {false, true})
        for (bool nano : {false, true}) {
            SCOPED_TRACE(std::string(big ? "big" : "little") + (nano ? " ns" : " us"));
            const Read r = readAll(
                classic(big, nano, 147, {{'>', frame('1', 'T')}, {'<', frame('1', 'T')}, {'?', {0xFF}}}));
            ASSERT_EQ(r.end, CaptureReader::Result::End) << r.openError << r.problem;
            ASSERT_EQ(r.records.size(), 3u);
            EXPECT_EQ(r.records[0].way, Way::Request);
            EXPECT_EQ(r.records[1].way, Way::Reply);
            EXPECT_EQ(r.records[2].way, Way::Unknown);
            EXPECT_EQ(r.records[0].bytes, frame('1', 'T'));
            EXPECT_EQ(r.records[2].bytes, std::vector<std::uint8_t>{0xFF});
            EXPECT_EQ(r.records[0].stamp, capture::Stamp::LastByte);
            // Times are read as nanoseconds since 1970: a fraction of 250 is 250,000 ns in a
            // microsecond file and 250 ns in a nanosecond one. The packets lie 1000 units apart,
            // so 1 ms or 1 µs.
            const std::int64_t unit = nano ? 1 : 1000;
            EXPECT_EQ(r.records[0].at, 1'700'000'000LL * 1'000'000'000 + 250 * unit);
            EXPECT_EQ(r.records[1].at - r.records[0].at, 1000 * unit);
        }
}

TEST(PcapReader, OurWriterReadsBack) {
    std::string file = capture::pcapHeader();
    file += capture::pcapPacket(Way::Request, frame('2', '4'), 1'234'567'890'123'456);
    const Read r = readAll(file);
    ASSERT_EQ(r.records.size(), 1u);
    // The writer takes microseconds and the reader gives nanoseconds, hence three more zeros.
    EXPECT_EQ(r.records[0].at, 1'234'567'890'123'456'000);
    EXPECT_EQ(r.records[0].bytes, frame('2', '4'));
}

// pcapng: a section, an interface with nanosecond stamps and the line's speed, a name block of no
// interest, an enhanced and a simple packet.
std::string pcapng(bool big, std::uint16_t link) {
    // A block carries its total length twice, before and after the body. The 12 covers the type
    // and both lengths. Bodies must come already padded to a multiple of four.
    auto block = [big](std::uint32_t type, const std::string& body) {
        std::string b;
        put32(b, type, big);
        put32(b, static_cast<std::uint32_t>(12 + body.size()), big);
        b += body;
        put32(b, static_cast<std::uint32_t>(12 + body.size()), big);
        return b;
    };
    std::string shb;
    put32(shb, 0x1A2B3C4D, big);
    put16(shb, 1, big);
    put16(shb, 0, big);
    // A section length of all ones means that it isn't specified.
    shb += std::string(8, '\xFF');
    std::string idb;
    put16(idb, link, big);
    put16(idb, 0, big);
    put32(idb, 0, big);
    put16(idb, 9, big);  // if_tsresol: 10^-9
    put16(idb, 1, big);
    // The option's value is one byte, filled up to four. The explicit length is needed because the
    // string would otherwise end at its first zero.
    idb += std::string("\x09\0\0\0", 4);
    put16(idb, 8, big);  // if_speed
    put16(idb, 8, big);
    const std::uint64_t speed = 19200;
    // The speed is one 64-bit number, so its halves change places with the byte order. The
    // packet's time further down is two 32-bit numbers, high half first in either order.
    put32(idb, big ? static_cast<std::uint32_t>(speed >> 32) : static_cast<std::uint32_t>(speed), big);
    put32(idb, big ? static_cast<std::uint32_t>(speed) : static_cast<std::uint32_t>(speed >> 32), big);
    // Code 0 with length 0 closes the list of options.
    put16(idb, 0, big);
    put16(idb, 0, big);
    std::string epb;
    put32(epb, 0, big);
    const std::uint64_t ts = 1'700'000'000'123'456'789ULL;
    put32(epb, static_cast<std::uint32_t>(ts >> 32), big);
    put32(epb, static_cast<std::uint32_t>(ts), big);
    const std::vector<std::uint8_t> f = frame('3', '8');
    std::string data = ">" + std::string(f.begin(), f.end());
    put32(epb, static_cast<std::uint32_t>(data.size()), big);
    put32(epb, static_cast<std::uint32_t>(data.size()), big);
    // Pads to a multiple of four. The outer remainder turns a padding of 4 into 0, as happens with
    // these 24 bytes.
    epb += data + std::string((4 - data.size() % 4) % 4, '\0');
    std::string spb;
    // A simple packet has just its original length, with no time and no interface number. Two
    // bytes count here, the direction and 7Eh; the zeros are padding.
    put32(spb, 2, big);
    spb += std::string("?\x7E\0\0", 4);
    std::string file = block(0x0A0D0D0A, shb) + block(1, idb) + block(4, std::string(8, '\0')) + block(6, epb) +
                       block(3, spb);
    return file;
}

TEST(PcapReader, PcapngWithItsTimeUnitAndSpeed) {
    for (bool big : {false, true}) {
        std::string error;
        const std::string bytes = pcapng(big, 147);  // the reader reads it in place
        auto reader = CaptureReader::fromBytes(bytes, error);
        ASSERT_TRUE(reader) << error;
        EXPECT_EQ(reader->format(), capture::Format::Pcapng);
        Record a, b, c;
        ASSERT_EQ(reader->next(a), CaptureReader::Result::Record) << reader->problem();
        // The speed stands in the interface block ahead of the first packet, so it is asked for
        // once a packet has been read.
        EXPECT_EQ(reader->baud(), 19200);
        EXPECT_EQ(a.at, 1'700'000'000'123'456'789LL);
        EXPECT_EQ(a.bytes, frame('3', '8'));
        ASSERT_EQ(reader->next(b), CaptureReader::Result::Record) << reader->problem();
        EXPECT_EQ(b.way, Way::Unknown);
        EXPECT_EQ(b.bytes, std::vector<std::uint8_t>{0x7E});
        EXPECT_EQ(b.at, a.at);  // a simple packet keeps the time before it
        EXPECT_EQ(reader->next(c), CaptureReader::Result::End);
    }
}

// A link type may be refused on opening or at the first record, and either is accepted as long as
// the message gives the number. 4000 has no name to show, so a comma follows it directly.
TEST(PcapReader, AnotherLinkTypeIsRefusedByName) {
    struct Case {
        std::string file;
        const char* named;
    } cases[] = {
        {classic(false, false, 1, {}), "тип канала 1 (ETHERNET)"},
        {classic(true, false, 228, {}), "тип канала 228 (IPV4)"},
        {classic(false, false, 148, {}), "тип канала 148 (USER1)"},
        {classic(false, false, 4000, {}), "тип канала 4000,"},
        {pcapng(false, 113), "тип канала 113 (LINUX_SLL)"},
    };
    for (const Case& c : cases) {
        const Read r = readAll(c.file);
        if (r.openError.empty()) {
            EXPECT_EQ(r.end, CaptureReader::Result::Broken);
            EXPECT_NE(r.problem.find(c.named), std::string::npos) << r.problem;
            // The file is complete, so the refusal must not be reported as a cut.
            EXPECT_FALSE(r.cut);
        } else {
            EXPECT_NE(r.openError.find(c.named), std::string::npos) << r.openError;
        }
    }
}

TEST(PcapReader, CutShortGivesEveryRecordBeforeTheCut) {
    const std::string whole = classic(false, false, 147, {{'>', frame('1', 'T')}, {'<', frame('1', 'T')}});
    // File header, record header, then the direction character and 23 bytes of frame: 64. The cuts
    // fall inside the second record's header, right after it, inside its data and one byte before
    // its end. The message must name byte 64, where the record starts, not the place of the cut.
    const std::size_t second = 24 + 16 + 24;  // where the second record starts
    for (std::size_t size : {second + 3, second + 16, second + 20, whole.size() - 1}) {
        SCOPED_TRACE(size);
        const Read r = readAll(whole.substr(0, size));
        EXPECT_EQ(r.records.size(), 1u);
        EXPECT_EQ(r.end, CaptureReader::Result::Broken);
        EXPECT_TRUE(r.cut);
        EXPECT_NE(r.problem.find("с байта " + std::to_string(second)), std::string::npos) << r.problem;
    }
    // Less than the 24-byte file header, so this fails on opening instead of giving a broken
    // record.
    const Read header = readAll(whole.substr(0, 10));
    EXPECT_FALSE(header.openError.empty());
}

TEST(PcapReader, DamagedRecordsAreRefused) {
    std::string huge = classic(false, false, 147, {});
    put32(huge, 0);
    put32(huge, 0);
    // A length this large counts as damage, not as a cut, even though the data is missing too.
    put32(huge, 0x7FFFFFFF);
    put32(huge, 0x7FFFFFFF);
    const Read a = readAll(huge);
    EXPECT_EQ(a.end, CaptureReader::Result::Broken);
    EXPECT_FALSE(a.cut);
    // 'x' is none of the direction characters '>', '<' and '?'.
    const Read b = readAll(classic(false, false, 147, {{'x', frame('1', 'T')}}));
    EXPECT_EQ(b.end, CaptureReader::Result::Broken);
    EXPECT_NE(b.problem.find("направления"), std::string::npos) << b.problem;
}

// Bytes are in hex without leading zeros, with a comma and a space after each, the last included.
// For frame('1', '4') that makes 89 characters; with the marker, its space and the line end the
// line takes 93, the offset expected in the messages below.
std::string logLine(char marker, const std::vector<std::uint8_t>& bytes) {
    std::string line(1, marker);
    line += ' ';
    char hex[8];
    for (std::uint8_t b : bytes) {
        std::snprintf(hex, sizeof hex, "%x, ", b);
        line += hex;
    }
    return line + "\r\n";
}

TEST(LogReader, FramesInOrderWithoutTimes) {
    const std::string log = logLine('>', frame('1', '4')) + logLine('<', frame('1', '4')) +
                            logLine('>', frame('2', 'U'));
    std::string error;
    auto reader = CaptureReader::fromBytes(log, error);
    ASSERT_TRUE(reader) << error;
    EXPECT_EQ(reader->format(), capture::Format::Log);
    EXPECT_FALSE(reader->timed());
    const Read r = readAll(log);
    ASSERT_EQ(r.records.size(), 3u);
    EXPECT_EQ(r.records[0].way, Way::Request);
    EXPECT_EQ(r.records[1].way, Way::Reply);
    EXPECT_EQ(r.records[2].bytes, frame('2', 'U'));
    EXPECT_EQ(r.records[2].stamp, capture::Stamp::None);
}

TEST(LogReader, CutShortAndForeignLines) {
    const std::string first = logLine('>', frame('1', '4'));
    const std::string second = logLine('<', frame('1', '4'));
    // A line that stops too early with no line end is a cut; a finished line with wrong contents
    // is damage. The last three cases have 3 values, 24 values, and 23 values of which the last,
    // 100h, doesn't fit a byte.
    struct Case {
        std::string text;
        bool cut;
        const char* says;
    } cases[] = {
        {first + second.substr(0, 30), true, "строка 2 с байта 93"},
        {first + second.substr(0, second.size() - 2), false, ""},  // whole, its line end missing
        {first + "hello\r\n" + second, false, "строка 2 (байт 93)"},
        {first + "> 1, 2, 3, \r\n", false, "23 байта"},
        {first + "> 1, 2, 3, 4, 5, 6, 7, 8, 9, a, b, c, d, e, f, 10, 11, 12, 13, 14, 15, 16, 17, 18, \r\n", false,
         "23 байта"},
        {first + "> 1, 2, 3, 4, 5, 6, 7, 8, 9, a, b, c, d, e, f, 10, 11, 12, 13, 14, 15, 16, 100, \r\n", false,
         "23 байта"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Read r = readAll(c.text);
        // An empty text marks the case that must read to the end, with both records.
        if (*c.says == 0) {
            EXPECT_EQ(r.end, CaptureReader::Result::End);
            EXPECT_EQ(r.records.size(), 2u);
            continue;
        }
        EXPECT_EQ(r.records.size(), 1u);
        EXPECT_EQ(r.end, CaptureReader::Result::Broken);
        EXPECT_EQ(r.cut, c.cut);
        EXPECT_NE(r.problem.find(c.says), std::string::npos) << r.problem;
    }
}

TEST(TraceReader, ExchangesAtTheirTimesAndTheRestPassedOver) {
    // A whole frame of 23 bytes as the log writes it. Its last byte is 4, where frame() would
    // compute 34h: the record is expected regardless of the check byte.
    const std::string hex = "1, 30, 31, 34, 2, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 3, 4, ";
    const std::string trace =
        "{\"type\":\"exchange\",\"ms\":30.5,\"requestMs\":2.5,\"requestTime\":\"2027-01-04T04:11:43.102Z\",\"request\":"
        "\"" +
        hex + "\",\"replyMs\":27.25,\"reply\":\"" + hex + "\"}\n" + "{\"type\":\"stats\",\"addresses\":[]}\n\n" +
        "{\"type\":\"unanswered\",\"requestMs\":1002.5,\"requestTime\":\"2027-01-04T04:11:44.102Z\",\"request\":\"" +
        hex + "\"}\n";
    const Read r = readAll(trace);
    ASSERT_EQ(r.end, CaptureReader::Result::End) << r.openError << r.problem;
    // The exchange gives two records and the unanswered request one; the statistics and the empty
    // line give none.
    ASSERT_EQ(r.records.size(), 3u);
    EXPECT_EQ(r.records[0].way, Way::Request);
    EXPECT_EQ(r.records[1].way, Way::Reply);
    EXPECT_EQ(r.records[2].way, Way::Request);
    EXPECT_EQ(r.records[0].stamp, capture::Stamp::FirstByte);
    // 27.25 ms less 2.5 ms is 24.75 ms. The next difference, 1002.5 less 2.5, is exactly one
    // second.
    EXPECT_EQ(r.records[1].at - r.records[0].at, 24'750'000);
    EXPECT_EQ(r.records[2].at - r.records[0].at, 1'000'000'000);
    // The writer started at 04:11:43.100, its wall time cut to the millisecond.
    const auto wall = capture::parseWallTime("2027-01-04T04:11:43.100Z");
    ASSERT_TRUE(wall);
    // The wall time is in milliseconds, hence the factor of a million. The request came 2.5 ms
    // after the start, at 43.1025 s, which cut to the millisecond is the 43.102 of the trace.
    EXPECT_EQ(r.records[0].at, *wall * 1'000'000 + 2'500'000);
}

TEST(TraceReader, CutShortBrokenAndUntimed) {
    const std::string hex = "1, 30, 31, 34, 2, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 3, 4, ";
    const std::string line = "{\"type\":\"unanswered\",\"request\":\"" + hex + "\"}\n";
    // Twenty characters of a second line with no line end: a cut, reported from the byte where
    // that line starts.
    const Read cut = readAll(line + line.substr(0, 20));
    EXPECT_EQ(cut.records.size(), 1u);
    EXPECT_TRUE(cut.cut);
    EXPECT_NE(cut.problem.find("с байта " + std::to_string(line.size())), std::string::npos) << cut.problem;
    // Valid JSON on a finished line, but a request of two bytes is no frame, so this is damage and
    // not a cut.
    const Read broken = readAll(line + "{\"type\":\"exchange\",\"request\":\"1, 2\"}\n");
    EXPECT_EQ(broken.end, CaptureReader::Result::Broken);
    EXPECT_FALSE(broken.cut);
    const Read notJson = readAll(line + "{nope\n" + line);
    EXPECT_EQ(notJson.end, CaptureReader::Result::Broken);
    EXPECT_NE(notJson.problem.find("не объект JSON"), std::string::npos);
    std::string error;
    // This line has neither requestMs nor requestTime, so the record comes without a stamp and the
    // trace counts as untimed.
    auto reader = CaptureReader::fromBytes(line, error);
    capture::Record record;
    ASSERT_EQ(reader->next(record), CaptureReader::Result::Record);
    EXPECT_FALSE(reader->timed());
    EXPECT_EQ(record.stamp, capture::Stamp::None);
}

TEST(CaptureReader, WhatIsNoneOfThese) {
    // The 7Fh is a string literal apart because E and F are hex digits and would be drawn into the
    // escape. The last text starts like a log line but holds no hex values, so the marker alone
    // isn't enough.
    for (const std::string& bytes : {std::string(), std::string("hello\n"),
                                     std::string("\x7F"
                                                 "ELF\2\1\1",
                                                 7),
                                     std::string("> zz\r\n")}) {
        std::string error;
        EXPECT_EQ(CaptureReader::fromBytes(bytes, error), nullptr);
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
