#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/Random.h"
#include "base/Settings.h"
#include "base/TickCount.h"
#include "link/Exchange.h"
#include "link/ExchangeLog.h"
#include "link/Frame.h"
#include "link/SerialDriver.h"
#include "link/TimerHook.h"
#include "pc/Interrupts.h"
#include "pc/IoPorts.h"
#include "pc/Serial.h"
#include "pc/TestMachine.h"
#include "tests/support/TempDir.h"
#include "tests/unit/link/ScriptedLine.h"

namespace {

using namespace zorvad;
using linktest::replyTo;
using linktest::ScriptedLine;

void resetLink() {
    resetSettings();
    resetSerialDriver();
    resetFrames();
    resetExchangeLog();
    resetTickCount();
    resetRandom();
}

// The driver on the test machine's UART, for both kinds of 8250: one that raises the
// transmitter-empty interrupt as soon as it is enabled, and one that does not.
class DriverTest : public ::testing::TestWithParam<bool> {
protected:
    ScriptedLine line;
    pc::TestMachine tm;

    void SetUp() override {
        resetLink();
        pc::attachLine(pc::kCom1, &line);
        pc::setThreInterruptOnEnable(pc::kCom1, GetParam());
    }
    void TearDown() override { resetLink(); }

    // Opens the port, runs `body` on the program's flow, closes; returns the exit code.
    template <typename Body>
    void runOpen(Body body) {
        int code = tm.run([&] {
            hookTimer(1);
            ASSERT_EQ(openPort(), 0);
            body();
            closePort();
            hookTimer(0);
        });
        ASSERT_EQ(code, 0);
    }
};

TEST_P(DriverTest, ExchangeSendsTheRequestAndKeepsTheReply) {
    ExchangeResult r = -1;
    std::vector<std::uint8_t> expected;
    line.script = [&](const Frame& request) {
        expected = replyTo(request, '0', '5', "000800001234");
        return expected;
    };
    runOpen([&] { r = exchange(1, '4', 800, 0); });
    EXPECT_EQ(r, 0);
    ASSERT_EQ(line.requests.size(), 1u);
    EXPECT_EQ(line.requests[0], requestFrame);
    EXPECT_EQ(line.sent.size(), kFrameSize);
    EXPECT_EQ(std::vector<std::uint8_t>(replyFrame.begin(), replyFrame.end()), expected);
    EXPECT_EQ(transferState, 0);
    EXPECT_EQ(transferActive, 0);
}

// Entries of the serial handler that came without the 8259 (raised by software).
int softwareEntries = 0;
int handlerEntries = 0;
void countingHandler() {
    pc::outb(pc::kPicCommand, 0x0B);  // read the in-service register next
    bool fromPic = (pc::inb(pc::kPicCommand) & (1 << 4)) != 0;
    ++handlerEntries;
    if (!fromPic) ++softwareEntries;
    serialInterruptHandler();
}

TEST_P(DriverTest, SoftwareInterruptOnlyWhenTheTransmitterStaysSilent) {
    softwareEntries = handlerEntries = 0;
    runOpen([&] {
        pc::setVector(pc::kVectorCom1, countingHandler);
        ASSERT_EQ(exchange(1, '4', 800, 0), 0);
        ASSERT_EQ(exchange(2, '4', 800, 0), 0);
    });
    EXPECT_EQ(softwareEntries, GetParam() ? 0 : 2);
    EXPECT_GE(handlerEntries, 2 * 46);
}

TEST_P(DriverTest, SuccessiveExchangesEachGetTheirReply) {
    std::vector<ExchangeResult> results;
    line.script = [](const Frame& request) { return replyTo(request, request[2] == '3' ? '2' : '0'); };
    runOpen([&] {
        for (int address = 1; address <= 4; ++address) results.push_back(exchange(address, '4', 800, 0));
    });
    EXPECT_EQ(results, (std::vector<ExchangeResult>{0, 0, 2, 0}));
    EXPECT_EQ(line.requests.size(), 4u);
}

TEST_P(DriverTest, NoiseBeforeTheStartByteIsSkipped) {
    ExchangeResult r = -1;
    line.script = [](const Frame& request) {
        std::vector<std::uint8_t> bytes = {0x00, 0xFF, 0x7E, 0x02};
        auto reply = replyTo(request);
        bytes.insert(bytes.end(), reply.begin(), reply.end());
        return bytes;
    };
    runOpen([&] { r = exchange(3, '4', 800, 0); });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(replyFrame[0], 0x01);
    EXPECT_EQ(replyFrame[2], '3');
}

// A reply that never completes is abandoned at the seventh tick that sees the transfer.
TEST_P(DriverTest, CutOffOrMissingReplyTimesOutAtTheSeventhTick) {
    for (int length : {22, 0}) {
        SCOPED_TRACE(length);
        line.script = [length](const Frame& request) {
            auto reply = replyTo(request);
            reply.resize(static_cast<std::size_t>(length));
            return reply;
        };
        ExchangeResult r = -1;
        int ticksTaken = -1;
        runOpen([&] {
            int start = tickCount;
            r = exchange(1, '4', 800, 0);
            ticksTaken = tickCount - start;
        });
        EXPECT_EQ(r, 10);
        EXPECT_EQ(ticksTaken, 7);  // written out: the driver's own constant would pass with any number
        EXPECT_EQ(transferState, 0);
        EXPECT_EQ(transferActive, 0);
    }
}

TEST_P(DriverTest, CompleteReplyIsReportedAtTheNextTick) {
    pc::Nanoseconds startedAt = 0, endedAt = 0;
    int ticksTaken = -1;
    runOpen([&] {
        // Start just after a tick: the reply is in long before the next one.
        int t = tickCount;
        while (tickCount == t) pc::halt();
        startedAt = pc::machineTime();
        int start = tickCount;
        ASSERT_EQ(exchange(1, '4', 800, 0), 0);
        endedAt = pc::machineTime();
        ticksTaken = tickCount - start;
    });
    // 46 characters at 9600 baud take about 48 ms; the tick comes at about 55 ms.
    EXPECT_EQ(ticksTaken, 1);
    EXPECT_GT(endedAt - startedAt, 48 * pc::kMillisecond);
    EXPECT_LT(endedAt - startedAt, 56 * pc::kMillisecond);
}

// Ending at the last byte (the client's --fast): a complete reply ends the exchange with its 23rd
// byte, between two ticks; anything short of it still waits for the seventh tick.
TEST_P(DriverTest, EndingAtTheLastByteLeavesTheTimeOutAlone) {
    struct Case {
        int endAtLastByte;
        int replyBytes;
        ExchangeResult result;
        int ticks;
    };
    const Case cases[] = {
        {1, 23, 0, 0},
        {0, 23, 0, 1},
        {1, 22, 10, 7},
        {1, 0, 10, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.endAtLastByte << " " << c.replyBytes);
        line.script = [&c](const Frame& request) {
            auto reply = replyTo(request);
            reply.resize(static_cast<std::size_t>(c.replyBytes));
            return reply;
        };
        const std::size_t sentBefore = line.sent.size();
        ExchangeResult r = -1;
        int ticksTaken = -1;
        pc::Nanoseconds took = 0;
        runOpen([&] {
            endTransfersAtLastByte(c.endAtLastByte);
            int t = tickCount;
            while (tickCount == t) pc::halt();
            const int start = tickCount;
            const pc::Nanoseconds startedAt = pc::machineTime();
            r = exchange(1, '4', 800, 0);
            ticksTaken = tickCount - start;
            took = pc::machineTime() - startedAt;
        });
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(ticksTaken, c.ticks);
        EXPECT_EQ(line.sent.size() - sentBefore, kFrameSize);
        // 46 characters at 9600 baud and the far end's turnaround: about 51 ms.
        if (c.ticks == 0) {
            EXPECT_LT(took, 52 * pc::kMillisecond);
        }
        EXPECT_EQ(transferActive, 0);
    }
}

// The port's closing ends the rule: the next opening reports at the tick again.
TEST_P(DriverTest, ClosingThePortEndsTheLastByteRule) {
    int ticksTaken = -1;
    runOpen([&] { endTransfersAtLastByte(1); });
    runOpen([&] {
        int t = tickCount;
        while (tickCount == t) pc::halt();
        const int start = tickCount;
        ASSERT_EQ(exchange(1, '4', 800, 0), 0);
        ticksTaken = tickCount - start;
    });
    EXPECT_EQ(ticksTaken, 1);
}

TEST_P(DriverTest, LogHoldsBothFramesOfAnAnsweredExchangeOnly) {
    coretest::TempDir dir;
    line.script = [](const Frame& request) {
        if (request[2] == '2') return std::vector<std::uint8_t>{};  // address 2 is silent
        auto reply = replyTo(request);
        reply[kFrameCheck] ^= 0x01;  // rejected, but logged
        return reply;
    };
    std::vector<ExchangeResult> results;
    runOpen([&] {
        ASSERT_EQ(openExchangeLog(), 0);
        results.push_back(exchange(1, '4', 800, 0));
        results.push_back(exchange(2, '4', 800, 0));
        results.push_back(exchange(17, '4', 800, 0));
        results.push_back(exchange(-1, '4', 800, 0));
        closeExchangeLog();
    });
    EXPECT_EQ(results, (std::vector<ExchangeResult>{11, 10, 11, 11}));
    EXPECT_EQ(line.requests.size(), 2u);  // nothing sent for the indexes off the line
    auto bytes = coretest::TempDir::read("zorvad.log");
    std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.substr(0, 4), "> 1,");
    EXPECT_NE(text.find("\r\n< 1, 30, 31, 34, 2, "), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

// Without an open port no watchdog would ever end the wait: no link at once.
TEST_P(DriverTest, ExchangeOnAClosedPortIsNoLink) {
    ExchangeResult r = -1;
    pc::Nanoseconds took = -1;
    tm.run([&] {
        hookTimer(1);
        pc::Nanoseconds start = pc::machineTime();
        r = exchange(1, '4', 800, 0);
        took = pc::machineTime() - start;
        hookTimer(0);
    });
    EXPECT_EQ(r, 10);
    EXPECT_EQ(took, 0);
    EXPECT_TRUE(line.sent.empty());
}

INSTANTIATE_TEST_SUITE_P(BothUarts, DriverTest, ::testing::Bool(),
                         [](const auto& testCase) { return testCase.param ? "ThreAtEnable" : "ThreLater"; });

}  // namespace
