// zorvad-cli monitor on the test machine: a line played to the UART at known times; the events
// printed and read back, the filter, the ends, the statistics, the trace and the pcap file.
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CliTest.h"
#include "MiniJson.h"
#include "MonitorLine.h"
#include "cli/record/EventText.h"
#include "link/ExchangeLog.h"

namespace clitest {
namespace {

// Puts a made-up line on COM1, runs the client's monitor command over it and compares what comes
// out: printed lines, JSON objects, files, exit codes. The bytes and their times are built first,
// the fixture attaches them, and the client then runs to its end before anything is checked, so
// play() has to come before client(). Except for the flood at the end, the tests share one scene
// of seven frames and three noise bytes. A change to its frames or gaps therefore shifts the
// numbers expected in several places: six events, four trace lines, eight packets.
constexpr pc::Nanoseconds kMs = pc::kMillisecond;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Appends without sorting or shifting times, so the right side must already be stamped later than
// the left.
std::vector<zorvad::cli::StampedByte> operator+(std::vector<zorvad::cli::StampedByte> a,
                                                const std::vector<zorvad::cli::StampedByte>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Gives the hex part of a log line, to compare with the request and reply fields of an event. The
// bytes must not outnumber those of a Frame; a shorter input leaves zeros at the end.
std::string logHexOf(const std::vector<std::uint8_t>& bytes) {
    zorvad::Frame f{};
    std::copy(bytes.begin(), bytes.end(), f.begin());
    const std::string line = zorvad::formatLogLine('>', f);
    // Two characters go at the front and two at the back, hence the length less 4.
    return line.substr(2, line.size() - 4);
}

// A station's master at work: an extended test of ВЕГУР 1 answered 4 ms later, a version query, a
// silent address 3, a reply with a wrong check byte from 4, noise.
const auto kTestT = frameBytes("01", 'T');
// In the last four characters the second is the status (0), the third the circuits (0) and the
// fourth the state (5). The dose 001500 has three decimals and reads as 1.500.
const auto kReplyT = frameBytes("01", 'T', "000800", "001500", "0005");
const auto kVersion = frameBytes("01", 'U');
// 302 is the model code and 012 the version, shown as 1.2. The four raw bytes carry the switches
// and take the place where a test reply has its status.
const auto kReplyU = frameBytes("01", 'U', "302012", "000000", "\x3C\xA5\x5A\x00");
const auto kTest3 = frameBytes("03", '4');
const auto kTest4 = frameBytes("04", '4');
// Inverting all the bits of byte 22, the check byte, makes it differ from the right one whatever
// that was.
std::vector<std::uint8_t> badCheck(std::vector<std::uint8_t> b) {
    b[22] ^= 0xFF;
    return b;
}

// Builds the shared scene. The lead-in and the gaps come to 731 ms, to which the frames add their
// own time, and the tests' run times have to cover that.
std::vector<zorvad::cli::StampedByte> stationLine() {
    const pc::Nanoseconds frame = 23 * kCharacter;
    pc::Nanoseconds t = 100 * kMs;
    // The next frame starts `gapMs` after the last byte of the one before.
    auto after = [&](int gapMs) { return t += frame - kCharacter + gapMs * kMs; };
    // Here t is the start of the frame last placed. Each after() moves it on by 22 characters,
    // which is the distance from a frame's first byte to its last, and then by the gap. This holds
    // for 23-byte frames only.
    auto line = paced(kTestT, t);
    line = line + paced(kReplyT, after(4));
    line = line + paced(kVersion, after(60));
    line = line + paced(kReplyU, after(3));
    line = line + paced(kTest3, after(60));
    // The 400 ms pause leaves the request to address 3 without a reply.
    line = line + paced(kTest4, after(400));
    line = line + paced(badCheck(frameBytes("04", '4', "000800", "000000", "0005")), after(4));
    line = line + paced({0xFF, 0x00, 0x7E}, after(100));
    return line;
}

class MonitorTest : public CliTest {
protected:
    // Owns the line, while the machine is handed a bare pointer to it. It must therefore stay
    // alive for as long as it is attached.
    std::unique_ptr<PlayedLine> played;
    void play(std::vector<zorvad::cli::StampedByte> bytes) {
        // Detached first, because the assignment below destroys the line of an earlier play() in
        // the same test.
        pc::attachLine(pc::kCom1, nullptr);
        played = std::make_unique<PlayedLine>(std::move(bytes));
        pc::attachLine(pc::kCom1, played.get());
    }
    void TearDown() override {
        // Done before the base class cleans up and before the member is destroyed, so that COM1 is
        // not left pointing at a dead line.
        pc::attachLine(pc::kCom1, nullptr);
        CliTest::TearDown();
    }
};

TEST_F(MonitorTest, JsonEventsOfALiveLineAndNotAByteSent) {
    play(stationLine());
    const ClientRun run = client({"--json", "monitor", "--duration", "3"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Monitoring is listening only: the played line counts what the client transmits, and that has
    // to stay at zero.
    EXPECT_EQ(played->transmitted, 0);
    const std::vector<std::string> lines = run.lines();
    // Seven frames and the noise make six events: two good exchanges, one unanswered request, two
    // events for the reply with the wrong check byte, and one noise run. The assertion also guards
    // the indexing below.
    ASSERT_EQ(lines.size(), 6u) << run.out;
    std::vector<Json> e;
    for (const std::string& text : lines) e.push_back(parseJson(text));

    EXPECT_EQ(e[0]["type"].text, "exchange");
    // The type is checked as well, so that an address written as the string "01" does not pass.
    EXPECT_EQ(e[0]["address"].type, Json::Type::Number);
    EXPECT_EQ(e[0]["address"].number, 1);
    EXPECT_EQ(e[0]["command"].text, "T");
    EXPECT_EQ(e[0]["name"].text, "Расширенный тест");
    EXPECT_EQ(e[0]["status"].text, "0");
    EXPECT_EQ(e[0]["state"].text, "5");
    EXPECT_EQ(e[0]["dose"].text, "1.500");
    EXPECT_EQ(e[0]["circuits"].text, "0000");
    // Measured from the last byte of the request to the first byte of the reply, which is the gap
    // given to after().
    EXPECT_NEAR(e[0]["delayMs"].number, 4.0, 0.01);
    EXPECT_EQ(e[0]["request"].text, logHexOf(kTestT));
    EXPECT_EQ(e[0]["reply"].text, logHexOf(kReplyT));
    EXPECT_NEAR(e[0]["requestMs"].number, 100.0, 0.01);
    EXPECT_EQ(e[0]["time"].text.size(), 24u);  // 2026-12-22T05:20:59.123Z

    EXPECT_EQ(e[1]["command"].text, "U");
    EXPECT_EQ(e[1]["modelCode"].text, "302");
    EXPECT_EQ(e[1]["model"].text, "ВЕГУР-30.2");
    EXPECT_EQ(e[1]["version"].text, "1.2");
    // The bytes sent were 3C A5 5A 00. The switches show the last three, final byte first: 00, 5A,
    // A5. The 3C has no part in them.
    EXPECT_EQ(e[1]["dip"].text, "0000 0000 0101 1010 1010 0101");
    EXPECT_FALSE(e[1].has("status"));  // byte 18 of a version reply is data

    EXPECT_EQ(e[2]["type"].text, "unanswered");
    EXPECT_EQ(e[2]["address"].number, 3);
    // One reply gives two events here: first the bad frame, then the exchange it still completes,
    // with result 11 in place of the reply's own status.
    EXPECT_EQ(e[3]["type"].text, "bad-frame");
    EXPECT_EQ(e[3]["kind"].text, "check");
    EXPECT_EQ(e[3]["direction"].text, "reply");
    char expected[4];
    // The right check byte comes from building the same frame again without the inversion.
    std::snprintf(expected, sizeof expected, "%02X", frameBytes("04", '4', "000800", "000000", "0005")[22]);
    EXPECT_EQ(e[3]["checkExpected"].text, expected);
    EXPECT_NE(e[3]["checkSeen"].text, e[3]["checkExpected"].text);
    EXPECT_EQ(e[4]["type"].text, "exchange");
    EXPECT_EQ(e[4]["result"].number, 11);
    EXPECT_EQ(e[5]["type"].text, "noise");
    EXPECT_EQ(e[5]["bytes"].text, "FF 00 7E");
    // Equal times are allowed, since two events can come from one frame.
    for (std::size_t k = 1; k < e.size(); ++k) EXPECT_LE(e[k - 1]["ms"].number, e[k]["ms"].number);
}

TEST_F(MonitorTest, AddressesFilterTheEventsAndTextLinesSayTheSame) {
    play(stationLine());
    const ClientRun run = client({"monitor", "3,4", "--duration", "3"});
    const std::vector<std::string> lines = run.lines();
    // Both exchanges with address 1 are gone. The noise stays, as it has no address to be filtered
    // by.
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_TRUE(contains(lines[0], "КУ 3 4 Тест: нет ответа")) << lines[0];
    EXPECT_TRUE(contains(lines[1], "плохой кадр (ответ): неверный контрольный байт")) << lines[1];
    EXPECT_TRUE(contains(lines[2], "КУ 4 4 Тест, Неправильный формат команды, ответ через 4.0 мс")) << lines[2];
    EXPECT_TRUE(contains(lines[3], "шум: FF 00 7E")) << lines[3];
}

TEST_F(MonitorTest, EndsOnCtrlCOrWhenTheReaderGoes) {
    play(stationLine());
    // No duration is given, so this break is what ends the run. By 2 seconds the whole scene has
    // been played, and all six events are expected; the upper bound of 3 seconds shows that the
    // client stops promptly.
    tm.after(2 * pc::kSecond, [this] { tm.ctrlBreak(); });
    ClientRun run = client({"monitor"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines().size(), 6u) << run.out;
    EXPECT_GE(pc::machineTime(), 2 * pc::kSecond);
    EXPECT_LT(pc::machineTime(), 3 * pc::kSecond);

    play(stationLine());
    // After two writes the output is closed. Two whole lines and exit code 0 show that a reader
    // leaving is a normal end, not an error.
    writesBeforeReaderGoes = 2;
    run = client({"monitor"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines().size(), 2u);
}

TEST_F(MonitorTest, StatisticsOfEachAddressSeen) {
    play(stationLine());
    const ClientRun run = client({"--json", "monitor", "--duration", "3", "--stats"});
    const std::vector<std::string> lines = run.lines();
    ASSERT_FALSE(lines.empty());
    // The statistics are the last line, after the events.
    const Json stats = parseJson(lines.back());
    EXPECT_EQ(stats["type"].text, "stats");
    // Addresses stand in ascending order, 1, 3, 4, and the indices below rely on it.
    ASSERT_EQ(stats["addresses"].items.size(), 3u) << lines.back();
    const Json& one = stats["addresses"].items[0];
    EXPECT_EQ(one["address"].number, 1);
    EXPECT_EQ(one["requests"].number, 2);
    EXPECT_EQ(one["answered"].number, 2);
    EXPECT_EQ(one["unanswered"].number, 0);
    // The two replies of address 1 came after 4 ms and 3 ms, which gives both ends of the range.
    EXPECT_NEAR(one["delayMs"]["min"].number, 3.0, 0.01);
    EXPECT_NEAR(one["delayMs"]["max"].number, 4.0, 0.01);
    const Json& three = stats["addresses"].items[1];
    EXPECT_EQ(three["unanswered"].number, 1);
    // Without a reply there is no delay to report, so the field is null and not 0.
    EXPECT_EQ(three["delayMs"].type, Json::Type::Null);
    const Json& four = stats["addresses"].items[2];
    EXPECT_EQ(four["badFrames"]["check"].number, 1);
    EXPECT_EQ(stats["noiseBytes"].number, 3);
    EXPECT_EQ(stats["droppedBytes"].number, 0);  // what the line says it dropped
}

TEST_F(MonitorTest, TraceHasEveryExchangeWithBothTimes) {
    play(stationLine());
    const ClientRun run = client({"monitor", "--duration", "3", "--trace", "line.trace"});
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<unsigned char> bytes = coretest::TempDir::read("line.trace");
    std::vector<Json> trace;
    std::string text;
    // A line counts only once its newline is seen. A last line without one would be left in text,
    // and the count below would fail.
    for (unsigned char c : bytes) {
        if (c != '\n') {
            text += static_cast<char>(c);
            continue;
        }
        trace.push_back(parseJson(text));
        text.clear();
    }
    // The bad-frame and noise events of the screen output are not in the trace, so index 3 is the
    // exchange with address 4.
    ASSERT_EQ(trace.size(), 4u);  // three exchanges and the unanswered request
    EXPECT_EQ(trace[2]["type"].text, "unanswered");
    EXPECT_TRUE(trace[2].has("requestTime"));
    for (const Json& t : {trace[0], trace[1], trace[3]}) {
        EXPECT_LT(t["requestMs"].number, t["replyMs"].number);
        EXPECT_TRUE(t.has("requestTime") && t.has("replyTime"));
    }
}

// The pcap file: the global header (magic, version 2.4, DLT_USER0), then a packet a frame, each a
// direction byte and the frame's bytes.
TEST_F(MonitorTest, PcapHasAPacketAFrameUnderTheUserLinkType) {
    play(stationLine());
    const ClientRun run = client({"monitor", "--duration", "3", "--pcap", "line.pcap"});
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<unsigned char> f = coretest::TempDir::read("line.pcap");
    // Reads four bytes, lowest first. It checks no bounds, so the caller must know that at + 3
    // lies inside the file.
    auto u32 = [&f](std::size_t at) {
        return static_cast<unsigned>(f[at]) | static_cast<unsigned>(f[at + 1]) << 8 |
               static_cast<unsigned>(f[at + 2]) << 16 | static_cast<unsigned>(f[at + 3]) << 24;
    };
    ASSERT_GE(f.size(), 24u);
    EXPECT_EQ(u32(0), 0xA1B2C3D4u);
    EXPECT_EQ(f[4], 2);
    EXPECT_EQ(f[6], 4);
    EXPECT_EQ(u32(20), 147u);
    std::string directions;
    // Each packet has a 16-byte header with its two lengths at offsets 8 and 12. A whole frame
    // thus takes 16 + 24 = 40 bytes, and the next header follows directly.
    for (std::size_t at = 24; at + 16 <= f.size();) {
        const unsigned length = u32(at + 8);
        EXPECT_EQ(length, u32(at + 12));
        directions += static_cast<char>(f[at + 16]);
        at += 16 + length;
    }
    // Two requests in a row mark the silent address 3. The reply with the wrong check byte still
    // counts as a reply, and noise has no known direction.
    EXPECT_EQ(directions, "><><>><?");
    // One direction byte and 23 frame bytes.
    EXPECT_EQ(u32(24 + 8), 24u);
}

TEST_F(MonitorTest, AFileThatCannotBeWrittenStopsItBeforeListening) {
#ifndef _WIN32
    // Opening a FIFO for writing normally waits for a reader, and none comes here. The client has
    // to refuse it rather than hang.
    mkfifo("fifo", 0600);
#endif
    std::filesystem::create_directory("dir");
    const std::vector<std::vector<const char*>> cases = {
        {"monitor", "--trace", "no/such/dir/t"},
#ifndef _WIN32
        {"monitor", "--pcap", "fifo"},
#endif
        {"monitor", "--trace", "dir"},
        {"--pcap", "no/such/dir/p", "send", "1", "test"},
    };
    for (const auto& args : cases) {
        // A new line for each case, so that the transmit count starts afresh. For the send case it
        // proves that no request went out before the file was refused.
        play(stationLine());
        const ClientRun run = client(args);
        EXPECT_EQ(run.exitCode, 3) << args.back();
        EXPECT_TRUE(contains(run.err, "не открывается")) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(played->transmitted, 0);
    }
}

#ifndef _WIN32
// A full disk, as far as the client can tell: the file may grow no further.
TEST_F(MonitorTest, AFullDiskStopsItCleanlyWithTheFileWholeToItsLastLine) {
    play(stationLine());
    // By default this signal ends the process when a file outgrows its limit. Ignored, it lets the
    // write fail with an error that the client can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered. An ordinary process could not raise the hard one again.
    small.rlim_cur = 1000;  // room for two lines of the trace, not three
    setrlimit(RLIMIT_FSIZE, &small);
    const ClientRun run = client({"monitor", "--trace", "line.trace"});
    // Restored before the first check, because the limit holds for the whole test process and not
    // just for the client's file.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(contains(run.err, "line.trace не пишется")) << run.err;
    EXPECT_TRUE(contains(run.err, "наблюдение остановлено")) << run.err;
    const std::vector<unsigned char> bytes = coretest::TempDir::read("line.trace");
    ASSERT_FALSE(bytes.empty());
    // The third line crosses the limit and could be written in part. A newline at the very end
    // shows that no piece of it stayed in the file.
    EXPECT_EQ(bytes.back(), '\n');
    EXPECT_LE(bytes.size(), 1000u);
}
#endif

TEST_F(MonitorTest, AFloodOfRandomBytesIsCountedNotHeld) {
    std::vector<zorvad::cli::StampedByte> flood;
    unsigned x = 12345;
    for (int k = 0; k < 20000; ++k) {
        // Unsigned arithmetic wraps by definition, so the fixed seed gives the same bytes in each
        // run. The byte is taken from bit 16 up, since the low bits of such a generator repeat
        // after short periods.
        x = x * 1103515245u + 12345u;
        flood.push_back({static_cast<std::uint8_t>(x >> 16), k * kCharacter});
    }
    play(flood);
    // The duration must outlast 20000 characters sent without a pause, or the tail of the flood
    // would not be counted.
    const ClientRun run = client({"--json", "monitor", "--duration", "25", "--stats"});
    EXPECT_EQ(run.exitCode, 0);
    const Json stats = parseJson(run.lines().back());
    // A loose bound, as some random bytes may be taken for parts of frames.
    EXPECT_GT(stats["noiseBytes"].number, 10000);
    // Noise comes in runs of a bounded size, however long the flood.
    for (const std::string& text : run.lines()) EXPECT_LT(text.size(), 1500u);
}

}  // namespace
}  // namespace clitest
