// monitor --read and convert on the test machine: a station's line heard live and recorded, then
// read back with the same events and statistics; the exchange log without times; files cut short,
// of another link type, or none at all; conversions there and back.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CliTest.h"
#include "MiniJson.h"
#include "MonitorLine.h"
#include "capture/CaptureReader.h"
#include "capture/PcapFile.h"
#include "link/ExchangeLog.h"

namespace clitest {
namespace {

// Plays a fixed, timed script of bytes to the client's monitor, has it record what it hears, and
// feeds the recording back to the client to compare the two results. mixedLine() makes the script,
// live() plays it through a PlayedLine on COM1 and returns the monitor's JSON lines, and
// expectSameEvents() sets those against the events read back. records() opens a capture directly
// with CaptureReader, which lets the convert tests check bytes, times and direction apart from the
// monitor's own account. Tests that start from a recording must call live() first, as it writes
// the file they then read.
constexpr pc::Nanoseconds kMs = pc::kMillisecond;
using zorvad::cli::StampedByte;

// The check byte is the last of the 23, at index 22, and flipping its eight bits is sure to give a
// different value. The frame must have at least 23 bytes. It is taken by value, so the caller's
// own frame keeps its good check byte.
std::vector<std::uint8_t> badCheck(std::vector<std::uint8_t> b) {
    b[22] ^= 0xFF;
    return b;
}

// ВЕГУР 1 and plain 2 answer, 3 answers with a wrong check byte, 4 answers 500 ms late, 5 is
// silent, 6 cuts its reply short; noise before 2's second reply.
std::vector<StampedByte> mixedLine() {
    // Times are absolute and rise from byte to byte. The first request starts at 100 ms, and its
    // last byte is stamped 22 characters later, at about 122.9 ms. The whole script ends near 2163
    // ms, so a live run has to listen longer than that.
    std::vector<StampedByte> line;
    pc::Nanoseconds t = 100 * kMs;
    // A gap runs from the last byte of one group to the first byte of the next, since t is left on
    // the last byte's stamp (size - 1 characters on, not size). With a gap of 4 after the first
    // request, the reply begins at about 126.9 ms. The list must not be empty, because size() - 1
    // is unsigned and would wrap.
    auto add = [&](const std::vector<std::uint8_t>& bytes, int gapMs) {
        t += gapMs * kMs;
        for (const StampedByte& b : paced(bytes, t)) line.push_back(b);
        t += static_cast<pc::Nanoseconds>(bytes.size() - 1) * kCharacter;
    };
    add(frameBytes("01", 'T'), 0);
    add(frameBytes("01", 'T', "000800", "001500", "0005"), 4);
    add(frameBytes("01", 'U'), 60);
    // The zero byte at the end of the parameters is sent like the others: frameBytes() copies four
    // characters by index and does not stop at a terminator.
    add(frameBytes("01", 'U', "302012", "000000", "\x3C\xA5\x5A\x00"), 3);
    add(frameBytes("02", '4'), 60);
    add(frameBytes("02", '4', "000800", "000000", "0005"), 5);
    add(frameBytes("03", '4'), 60);
    add(badCheck(frameBytes("03", '4', "000800", "000000", "0005")), 4);
    add(frameBytes("04", '4'), 60);
    add(frameBytes("04", '4', "000800", "000000", "0005"), 500);
    add(frameBytes("05", '4'), 60);
    add(frameBytes("06", '4'), 450);
    auto cut = frameBytes("06", '4', "000800", "000000", "0005");
    // 15 of 23 bytes end inside the second number, so neither 03h nor the check byte arrives.
    cut.resize(15);
    add(cut, 4);
    add(frameBytes("02", '4'), 450);
    // None of these bytes is 01h, so none can be taken for the start of a frame. They fall between
    // a request and its good reply, which must still be paired.
    add({0xFF, 0x00, 0x7E}, 3);
    add(frameBytes("02", '4', "000800", "000000", "0005"), 2);
    return line;
}

// Binary mode keeps line ends as they are on disk, which the byte-for-byte comparisons rely on. A
// file that does not open gives an empty string.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so the file is flushed and closed when the statement ends, before a
// client is started on it. What the file held before is replaced.
void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Reading stops at the first result that is not a record, be it the end or a damaged packet, so a
// file cut short gives the records before the cut. A file that does not open fails the test and
// gives an empty list.
std::vector<capture::Record> records(const std::string& path) {
    std::string error;
    auto reader = capture::CaptureReader::open(path, error);
    EXPECT_TRUE(reader) << error;
    std::vector<capture::Record> out;
    capture::Record r;
    while (reader && reader->next(r) == capture::CaptureReader::Result::Record) out.push_back(r);
    return out;
}

// Adds a played line to the client fixture. The fixture owns the line while the port holds just a
// pointer to it, so the line has to be detached before it is replaced or destroyed.
class CaptureReadTest : public CliTest {
protected:
    std::unique_ptr<PlayedLine> played;
    // The line heard live, recorded as pcap and trace; the monitor's JSON lines.
    std::vector<Json> live(const std::vector<const char*>& more = {}) {
        // Assigning to played destroys the line of an earlier call, so the port must let go of it
        // first. A new PlayedLine is needed for each run because it schedules its bytes once, at
        // its first attach.
        pc::attachLine(pc::kCom1, nullptr);
        played = std::make_unique<PlayedLine>(mixedLine());
        pc::attachLine(pc::kCom1, played.get());
        std::vector<const char*> args = {"--json", "monitor", "--stats", "--duration", "4"};
        args.insert(args.end(), more.begin(), more.end());
        const ClientRun run = client(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        pc::attachLine(pc::kCom1, nullptr);
        return parsed(run);
    }
    static std::vector<Json> parsed(const ClientRun& run) {
        std::vector<Json> out;
        for (const std::string& line : run.lines()) out.push_back(parseJson(line));
        return out;
    }
};

// The events in the order of their times: a live monitor tells a time-out at the tick after it,
// so where two fall within a tick the order is the tick's.
std::vector<Json> inTimeOrder(std::vector<Json> events) {
    // The last element is the statistics, which belongs to no moment and has to stay last, so it
    // is left out of the sort. The list must therefore hold at least that one. A stable sort keeps
    // events with equal times in the order they were told.
    std::stable_sort(events.begin(), events.end() - 1,
                     [](const Json& x, const Json& y) { return x["ms"].number < y["ms"].number; });
    return events;
}

// Every field but the clock's own: the times from the first event on, and the wall time's date.
void expectSameEvents(const std::vector<Json>& unorderedA, const std::vector<Json>& unorderedB) {
    const std::vector<Json> a = inTimeOrder(unorderedA), b = inTimeOrder(unorderedB);
    ASSERT_EQ(a.size(), b.size());
    // The two runs need not count time from the same moment, so times are compared as distances
    // from each run's own first event, within 0.02 ms.
    const double a0 = a[0]["ms"].number, b0 = b[0]["ms"].number;
    for (std::size_t k = 0; k < a.size(); ++k) {
        SCOPED_TRACE(k);
        std::set<std::string> keys, otherKeys;
        for (const auto& [key, value] : a[k].fields) keys.insert(key);
        for (const auto& [key, value] : b[k].fields) otherKeys.insert(key);
        EXPECT_EQ(keys, otherKeys);
        for (const auto& [key, value] : a[k].fields) {
            // A field missing on the other side has already been reported by the comparison of
            // keys, so it is passed over here.
            if (!b[k].has(key) || key == "time" || key == "requestTime" || key == "replyTime") continue;
            const Json& other = b[k][key];
            if (key == "ms" || key == "requestMs" || key == "replyMs") {
                EXPECT_NEAR(value.number - a0, other.number - b0, 0.02) << key;
            } else if (key == "delayMs") {
                EXPECT_NEAR(value.number, other.number, 0.02) << key;
            } else if (value.type == Json::Type::Object) {
                EXPECT_EQ(value.fields.size(), other.fields.size()) << key;
            } else if (value.type != Json::Type::Array) {
                // Text and number are joined so that one comparison serves both kinds of field.
                // Objects are compared above by their number of fields alone, and arrays are left
                // out; the statistics' nested values are checked after the loop.
                EXPECT_EQ(value.text + std::to_string(value.number), other.text + std::to_string(other.number)) << key;
            }
        }
    }
    // The statistics: the same counts for every address, the same delays.
    const Json& sa = a.back();
    const Json& sb = b.back();
    // The statistics must be last in both lists; the assertion stops here before addresses are
    // read from some other event.
    ASSERT_EQ(sa["type"].text, "stats");
    ASSERT_EQ(sa["addresses"].items.size(), sb["addresses"].items.size());
    for (std::size_t k = 0; k < sa["addresses"].items.size(); ++k) {
        const Json& x = sa["addresses"].items[k];
        const Json& y = sb["addresses"].items[k];
        for (const char* count : {"address", "requests", "answered", "unanswered", "otherCommand"})
            EXPECT_EQ(x[count].number, y[count].number) << count;
        for (const char* bad : {"framing", "check", "cutShort"})
            EXPECT_EQ(x["badFrames"][bad].number, y["badFrames"][bad].number) << bad;
        // An address without a measured delay has null here instead of an object, so the types are
        // compared before min, median and max are looked up.
        EXPECT_EQ(x["delayMs"].type, y["delayMs"].type);
        if (x["delayMs"].type == Json::Type::Object) {
            for (const char* q : {"min", "median", "max"})
                EXPECT_NEAR(x["delayMs"][q].number, y["delayMs"][q].number, 0.6);
        }
    }
    EXPECT_EQ(sa["noiseBytes"].number, sb["noiseBytes"].number);
}

TEST_F(CaptureReadTest, ThePcapReadBackGivesTheLiveEventsAndStatistics) {
    const std::vector<Json> heard = live({"--pcap", "line.pcap"});
    // Kept to show that reading, and later a refused run, leave the recording as it was.
    const std::string before = fileBytes("line.pcap");
    const ClientRun read = client({"--json", "monitor", "--stats", "--read", "line.pcap"});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_EQ(read.err, "");
    const std::vector<Json> again = parsed(read);
    expectSameEvents(heard, again);
    // Each kind of event of the line is there.
    std::multiset<std::string> kinds;
    for (const Json& e : again) kinds.insert(e["type"].text + (e.has("kind") ? ":" + e["kind"].text : ""));
    // Five is the number of whole replies with a good check byte in the script: two from 1, two
    // from 2, and the one from 4 that comes 500 ms late.
    EXPECT_EQ(kinds.count("exchange"), 5u);
    EXPECT_EQ(kinds.count("bad-frame:check"), 1u);
    EXPECT_EQ(kinds.count("bad-frame:cut-short"), 1u);
    EXPECT_GE(kinds.count("unanswered"), 2u);
    EXPECT_EQ(kinds.count("noise"), 1u);
    EXPECT_EQ(fileBytes("line.pcap"), before);  // only ever read
    // The output is the input under another spelling, so comparing the two names as text would not
    // be enough. The refusal has to come before the output is opened for writing, or the recording
    // would be lost.
    const ClientRun over = client({"--pcap", "./line.pcap", "monitor", "--read", "line.pcap"});
    EXPECT_EQ(over.exitCode, 2);
    EXPECT_EQ(fileBytes("line.pcap"), before);
    // ADDRS and the text lines work on a capture as on the line.
    const ClientRun one = client({"monitor", "3", "--read", "line.pcap"});
    EXPECT_EQ(one.exitCode, 0) << one.err;
    // Noise and bad frames may still be shown when one address is asked for, so the check allows
    // those lines beside the ones for address 3.
    for (const std::string& text : one.lines())
        EXPECT_TRUE(text.find("КУ 3 ") != std::string::npos || text.find("шум") != std::string::npos ||
                    text.find("плохой кадр") != std::string::npos)
            << text;
    EXPECT_NE(one.out.find("КУ 3 4 Тест"), std::string::npos) << one.out;
    EXPECT_EQ(one.out.find("КУ 1 "), std::string::npos);
}

TEST_F(CaptureReadTest, AliveTraceReadBackGivesItsExchanges) {
    const std::vector<Json> heard = live({"--trace", "line.jsonl"});
    const ClientRun read = client({"--json", "monitor", "--read", "line.jsonl"});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    std::vector<Json> exchanges;
    // Just the exchanges and unanswered requests are compared, in order; the live run also tells
    // of noise, bad frames and statistics.
    for (const Json& e : heard)
        if (e["type"].text == "exchange" || e["type"].text == "unanswered") exchanges.push_back(e);
    std::vector<Json> again;
    for (const Json& e : parsed(read))
        if (e["type"].text == "exchange" || e["type"].text == "unanswered") again.push_back(e);
    ASSERT_EQ(exchanges.size(), again.size());
    for (std::size_t k = 0; k < exchanges.size(); ++k) {
        EXPECT_EQ(exchanges[k]["request"].text, again[k]["request"].text);
        EXPECT_EQ(exchanges[k]["type"].text, again[k]["type"].text);
        if (exchanges[k].has("reply")) {
            EXPECT_EQ(exchanges[k]["reply"].text, again[k]["reply"].text);
        }
        EXPECT_NEAR(exchanges[k]["requestMs"].number - exchanges[0]["requestMs"].number,
                    again[k]["requestMs"].number - again[0]["requestMs"].number, 0.01);
    }
}

// A trace of another subcommand: scan's own exchanges, each read back with its frames.
TEST_F(CaptureReadTest, ATraceOfScanReadsBack) {
    controllers({"1:vegur302", "2:plain", "3:plain,fault=silent"});
    const ClientRun scan = client({"--trace", "scan.jsonl", "scan", "1-3"});
    EXPECT_EQ(scan.exitCode, 10) << scan.err;
    // With the simulator detached, the frames told next can come from the file alone.
    pc::attachLine(pc::kCom1, nullptr);
    const ClientRun read = client({"--json", "monitor", "--stats", "--read", "scan.jsonl"});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    std::vector<std::string> traced, heard;
    // ClientRun is borrowed for its line splitting. lines() returns its own vector, so the loop
    // stays valid after the temporary ClientRun is gone.
    for (const std::string& text : ClientRun{0, fileBytes("scan.jsonl"), "", ""}.lines()) {
        const Json e = parseJson(text);
        traced.push_back(e["type"].text + e["request"].text + (e.has("reply") ? e["reply"].text : ""));
    }
    for (const Json& e : parsed(read))
        if (e["type"].text != "stats")
            heard.push_back(e["type"].text + e["request"].text + (e.has("reply") ? e["reply"].text : ""));
    EXPECT_EQ(traced, heard);
    EXPECT_NE(read.out.find("\"unanswered\""), std::string::npos);
}

// --baud: the line's speed of a pcap, which says only when each frame's last byte passed.
TEST_F(CaptureReadTest, TheLineSpeedGivesTheDelays) {
    live({"--pcap", "line.pcap"});
    auto firstDelay = [this](const char* baud) {
        for (const Json& e : parsed(client({"--baud", baud, "--json", "monitor", "--read", "line.pcap"})))
            if (e["type"].text == "exchange") return e["delayMs"].number;
        // Stands for no exchange found. The difference below then misses its expected value and
        // the test fails.
        return -1.0;
    };
    // At 19200 a frame takes half the time: the reply's first byte is 22 half-characters later.
    EXPECT_NEAR(firstDelay("19200") - firstDelay("9600"), 22 * (1.042 - 0.521), 0.01);
}

TEST_F(CaptureReadTest, TheExchangeLogHasNoTimes) {
    std::string log;
    // The first element names std::pair because the others are bare braces, from which the list's
    // type could not be deduced.
    for (auto [marker, frame] : {std::pair{'>', frameBytes("01", '4')},
                                 {'<', frameBytes("01", '4', "000800", "000000", "0005")},
                                 {'>', frameBytes("02", '4')},
                                 {'<', badCheck(frameBytes("02", '4'))}}) {
        zorvad::Frame f{};
        std::copy(frame.begin(), frame.end(), f.begin());
        log += zorvad::formatLogLine(marker, f);
    }
    writeFile("zorvad.log", log);
    const ClientRun json = client({"--json", "monitor", "--stats", "--read", "zorvad.log"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    const std::vector<Json> e = parsed(json);
    ASSERT_EQ(e.size(), 4u) << json.out;  // two exchanges, the wrong check byte, the statistics
    EXPECT_EQ(e[0]["type"].text, "exchange");
    EXPECT_EQ(e[0]["address"].number, 1);
    // The bad frame is told before the outcome of the request it answered, so address 2 has two
    // events: the frame here, then its request with result 11.
    EXPECT_EQ(e[1]["kind"].text, "check");
    EXPECT_EQ(e[2]["result"].number, 11);
    for (const Json& event : e)
        for (const char* key : {"ms", "time", "requestMs", "requestTime", "replyMs", "replyTime", "delayMs"})
            EXPECT_FALSE(event.has(key)) << key;
    EXPECT_EQ(e[3]["addresses"].items[0]["answered"].number, 1);
    // The reply is counted as answered, yet there is no delay to give, so the field is null and
    // not zero.
    EXPECT_EQ(e[3]["addresses"].items[0]["delayMs"].type, Json::Type::Null);
    const ClientRun text = client({"monitor", "--read", "zorvad.log"});
    EXPECT_EQ(text.out.rfind("КУ 1 4 Тест, статус 0", 0), 0u) << text.out;
    EXPECT_EQ(text.out.find("ответ через"), std::string::npos);
    EXPECT_EQ(text.out.find('['), std::string::npos);
}

TEST_F(CaptureReadTest, ACaptureCutShortGivesEverythingBeforeTheCut) {
    live({"--pcap", "line.pcap"});
    const std::string whole = fileBytes("line.pcap");
    const std::size_t packets = records("line.pcap").size();
    // Into the last packet: every packet before it, then where the file breaks off.
    const std::size_t lastStart = whole.size() - 16 - 24;
    writeFile("cut.pcap", whole.substr(0, whole.size() - 5));
    const ClientRun run = client({"--json", "monitor", "--read", "cut.pcap"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find("с байта " + std::to_string(lastStart)), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("cut.pcap"), std::string::npos);
    const ClientRun full = client({"--json", "monitor", "--read", "line.pcap"});
    // The last reply lost, its request goes unanswered; every event before it is there.
    const std::vector<std::string> cut = run.lines(), all = full.lines();
    // The counts agree because the last exchange is replaced by an unanswered request, not
    // dropped.
    ASSERT_EQ(cut.size(), all.size());
    EXPECT_TRUE(std::equal(cut.begin(), cut.end() - 1, all.begin()));
    EXPECT_NE(all.back().find("\"exchange\""), std::string::npos);
    EXPECT_NE(cut.back().find("\"unanswered\""), std::string::npos);
    EXPECT_EQ(records("cut.pcap").size(), packets - 1);
}

TEST_F(CaptureReadTest, OtherFilesAreRefusedSaying) {
    std::string ethernet = capture::pcapHeader();
    // Byte 20 of a pcap file header is where the link type begins. The rest of the header stays
    // good, so the refusal can come from the link type alone.
    ethernet[20] = 1;
    writeFile("eth.pcap", ethernet);
    writeFile("notes.txt", "дозатор 3 барахлит\n");
    writeFile("empty.pcap", "");
    // The last case is a directory, which must be refused with the same words as a missing file.
    struct Case {
        const char* file;
        const char* says;
    } cases[] = {
        {"eth.pcap", "тип канала 1 (ETHERNET)"}, {"notes.txt", "не запись линии"}, {"empty.pcap", "пуст"},
        {"missing.pcap", "не открывается"},      {".", "не открывается"},
    };
    for (const Case& c : cases) {
        const ClientRun run = client({"monitor", "--read", c.file});
        EXPECT_EQ(run.exitCode, 3) << c.file;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(CaptureReadTest, ConvertThereAndBack) {
    live({"--pcap", "line.pcap"});
    const std::vector<capture::Record> original = records("line.pcap");
    // Through the log and back: every whole frame, in order, each its way.
    ASSERT_EQ(client({"convert", "line.pcap", "line.log"}).exitCode, 0);
    ASSERT_EQ(client({"convert", "line.log", "again.pcap"}).exitCode, 0);
    std::vector<std::vector<std::uint8_t>> frames, back;
    for (const auto& r : original)
        if (r.bytes.size() == 23) frames.push_back(r.bytes);
    for (const auto& r : records("again.pcap")) back.push_back(r.bytes);
    EXPECT_EQ(frames, back);
    // ... each frame the way the log has it: the pcap made from the log gives it back byte for byte.
    ASSERT_EQ(client({"convert", "again.pcap", "again.log"}).exitCode, 0);
    EXPECT_EQ(fileBytes("again.log"), fileBytes("line.log"));

    // Through a trace and back: the frames of the exchanges, each at its time.
    ASSERT_EQ(client({"convert", "line.pcap", "line.jsonl"}).exitCode, 0);
    // The name again.out does not tell the format, so it is given by --from and --to.
    ASSERT_EQ(client({"convert", "--from", "trace", "--to", "pcap", "line.jsonl", "again.out"}).exitCode, 0);
    std::vector<capture::Record> timed;
    for (const auto& r : original)
        if (r.bytes.size() == 23) timed.push_back(r);
    const std::vector<capture::Record> viaTrace = records("again.out");
    ASSERT_EQ(viaTrace.size(), timed.size());
    for (std::size_t k = 0; k < timed.size(); ++k) {
        EXPECT_EQ(viaTrace[k].bytes, timed[k].bytes) << k;
        // Times must match to the nanosecond here, with no tolerance: the trace may not round
        // them.
        EXPECT_EQ(viaTrace[k].at, timed[k].at) << k;
        EXPECT_EQ(viaTrace[k].way, timed[k].way) << k;
    }
}

TEST_F(CaptureReadTest, ConvertGivesTheLogMadeUpTimesATickApart) {
    std::string log;
    for (const char* address : {"01", "02"}) {
        zorvad::Frame f{};
        const auto bytes = frameBytes(address, '4');
        std::copy(bytes.begin(), bytes.end(), f.begin());
        // The same frame serves as request and reply, since the direction comes from the marker
        // and not from the bytes.
        log += zorvad::formatLogLine('>', f) + zorvad::formatLogLine('<', f);
    }
    writeFile("zorvad.log", log);
    ASSERT_EQ(client({"convert", "zorvad.log", "made.pcap"}).exitCode, 0);
    const auto made = records("made.pcap");
    ASSERT_EQ(made.size(), 4u);
    EXPECT_EQ(made[0].way, capture::Way::Request);
    EXPECT_EQ(made[1].way, capture::Way::Reply);
    EXPECT_EQ(made[2].at - made[0].at, 55 * kMs);
    // A reply is put 23 characters of 1.042 ms after its request, which is 23.966 ms, well before
    // the next request at 55 ms.
    EXPECT_EQ(made[1].at - made[0].at, 23 * 1'042'000);
}

TEST_F(CaptureReadTest, ConvertWritesWholeOrNotAtAll) {
    // An output file that already exists, so that a failed conversion has something to spoil.
    writeFile("old.log", "kept\r\n");
    writeFile("notes.txt", "no capture\n");
    const ClientRun bad = client({"convert", "notes.txt", "old.log"});
    EXPECT_EQ(bad.exitCode, 3);
    EXPECT_EQ(fileBytes("old.log"), "kept\r\n");
    // Exit code 2 goes with a command line that is refused, as here and for the unknown extension
    // below; 3 goes with an input file that cannot be used, as above.
    const ClientRun same = client({"convert", "old.log", "./old.log"});
    EXPECT_EQ(same.exitCode, 2);
    EXPECT_NE(same.err.find("тот же файл"), std::string::npos) << same.err;
    const ClientRun unknown = client({"convert", "old.log", "out.bin"});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("--to"), std::string::npos);
    // After the three failed conversions no file with this mark in its name may be left in the
    // directory.
    for (const auto& entry : std::filesystem::directory_iterator("."))
        EXPECT_EQ(entry.path().string().find("zorvad-new"), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace clitest
