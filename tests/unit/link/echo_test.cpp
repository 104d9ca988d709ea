// The link on a line that hands every request back (an echoing RS-485 converter): the echo is
// never taken for the reply, in the interrupt path (either kind of 8250, ending at the tick or at
// the last byte) and in the BIOS path.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "link/Exchange.h"
#include "link/Frame.h"
#include "link/LineEcho.h"
#include "link/SerialDriver.h"
#include "link/TimerHook.h"
#include "pc/Serial.h"
#include "pc/TestMachine.h"
#include "tests/unit/link/LinkReset.h"
#include "tests/unit/link/ScriptedLine.h"

namespace {

using namespace zorvad;
using linktest::replyTo;
using linktest::ScriptedLine;

enum class Path { Interrupt, InterruptNoThre, InterruptFast, Bios };

std::string pathName(const testing::TestParamInfo<Path>& info) {
    constexpr const char* kNames[] = {"Interrupt", "InterruptNoThre", "InterruptFast", "Bios"};
    return kNames[static_cast<int>(info.param)];
}

int notices = 0;
void countNotice() { ++notices; }

class EchoTest : public ::testing::TestWithParam<Path> {
protected:
    ScriptedLine line;
    pc::TestMachine tm;
    EchoNotice savedNotice = nullptr;

    void SetUp() override {
        linktest::resetLinkState();
        setEchoMode(EchoMode::Auto);
        notices = 0;
        savedNotice = setEchoNotice(countNotice);
        line.echo = true;
        pc::attachLine(pc::kCom1, &line);
        pc::setThreInterruptOnEnable(pc::kCom1, GetParam() != Path::InterruptNoThre);
    }
    void TearDown() override {
        setEchoNotice(savedNotice);
        setEchoMode(EchoMode::Auto);
        pc::attachLine(pc::kCom1, nullptr);
        linktest::resetLinkState();
    }

    void withPort(const std::function<void()>& body) {
        const int code = tm.run([&] {
            hookTimer(1);
            ASSERT_EQ(openPort(), 0);
            if (GetParam() == Path::Bios) {
                biosMode = 1;
                closePort();
            }
            if (GetParam() == Path::InterruptFast) endTransfersAtLastByte(1);
            body();
            closePort();
            hookTimer(0);
        });
        ASSERT_EQ(code, 0);
    }

    // The reply each request gets, kept for the checks.
    std::vector<std::uint8_t> lastReply;
    void answerWith(char state, bool sameAsRequest = false) {
        line.script = [this, state, sameAsRequest](const Frame& request) {
            lastReply = sameAsRequest ? std::vector<std::uint8_t>(request.begin(), request.end())
                                      : replyTo(request, '0', state, "000800001234");
            return lastReply;
        };
    }
    std::vector<std::uint8_t> reply() const { return {replyFrame.begin(), replyFrame.end()}; }

    // A Test to `address` answered in `state`: taken, with that state.
    void expectTestAnswered(int address, char state) {
        answerWith(state);
        EXPECT_EQ(exchange(address, '4', 800, 0), 0);
        EXPECT_EQ(replyFrame[kFrameState], state);
    }
    // A "8" to controller 2 whose reply is its request byte for byte: the reply all the same.
    void expectEqualReplyTaken() {
        answerWith('0', true);
        EXPECT_EQ(exchange(2, '8', 800, 0), 0);
        EXPECT_EQ(reply(), lastReply);
    }
};

TEST_P(EchoTest, TheRequestThatComesBackIsNotTheReply) {
    withPort([&] {
        expectTestAnswered(1, '5');
        EXPECT_EQ(reply(), lastReply);
        EXPECT_TRUE(lineEchoes());
        // A "8" reply may be its request byte for byte: after the echo it is the reply all the same.
        expectEqualReplyTaken();
        expectTestAnswered(3, '1');
        // The line is told, so that a host keeps the transmitter to its time and the echo in step.
        EXPECT_TRUE(line.handsBack());
    });
    EXPECT_EQ(notices, 1);  // said once
}

TEST_P(EchoTest, TheFirstRequestOnAnEchoingLineMayFindNobody) {
    line.script = [](const Frame&) { return std::vector<std::uint8_t>{}; };
    withPort([&] {
        EXPECT_EQ(exchange(3, '4', 800, 0), 10);  // its own request is no controller's reply
        EXPECT_EQ(exchange(3, 'U', 800, 0), 10);
        expectTestAnswered(1, '5');
    });
}

struct SlowAdapter {
    const char* what;
    int delayCharacters;
    std::size_t burst;
};

// What comes back before any reply could is the echo: an adapter's delay moves it on, but it still
// begins while the request goes out, or it is complete sooner than a reply can be.
TEST_P(EchoTest, ASlowAdaptersEchoIsStillTheEcho) {
    const SlowAdapter cases[] = {
        {"late, begun while the request goes out", 19, 1},
        {"in bursts, after the request, complete at once", 14, 8},
    };
    const pc::Nanoseconds character = 10 * pc::kSecond / 9600;
    for (const SlowAdapter& c : cases) {
        SCOPED_TRACE(c.what);
        linktest::resetLinkState();
        line.adapterDelay = c.delayCharacters * character;
        line.echoBurst = c.burst;
        withPort([&] {
            // Nobody there: only the echo comes, and it is no reply.
            line.script = [](const Frame&) { return std::vector<std::uint8_t>{}; };
            EXPECT_EQ(exchange(3, '4', 800, 0), 10);
            EXPECT_TRUE(lineEchoes());
            expectTestAnswered(1, '5');
        });
    }
}

// A "8" reply equal to its request on a line that does not echo is the reply, and the line is not
// taken for an echoing one.
TEST_P(EchoTest, AReplyEqualToItsRequestOnAQuietLineIsTheReply) {
    line.echo = false;
    withPort([&] {
        expectEqualReplyTaken();
        EXPECT_FALSE(lineEchoes());
        expectTestAnswered(1, '5');
        expectEqualReplyTaken();
        EXPECT_FALSE(line.handsBack());
    });
    EXPECT_EQ(notices, 0);
}

struct BadEcho {
    const char* what;
    std::size_t echoBytes;
    int wrongAt;
    bool replies;
};

// An echo cut short or garbled is a bad reply, never a success; the line goes on after it.
TEST_P(EchoTest, AnEchoCutShortOrGarbledIsABadReply) {
    const BadEcho cases[] = {
        {"cut short, then the reply", 10, -1, true},
        {"one byte wrong", kFrameSize, 6, true},
        {"check byte wrong", kFrameSize, 22, true},
        {"cut short, nothing after", 10, -1, false},
        {"no echo at all", 0, -1, true},
    };
    for (EchoMode mode : {EchoMode::Auto, EchoMode::On}) {
        for (const BadEcho& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (mode == EchoMode::On ? ", echo on" : ", echo auto"));
            linktest::resetLinkState();
            setEchoMode(mode);
            line.echoBytes = kFrameSize;
            line.echoWrongAt = -1;
            answerWith('5');
            withPort([&] {
                // Auto learns the line from a good exchange first.
                if (mode == EchoMode::Auto) {
                    ASSERT_EQ(exchange(1, '4', 800, 0), 0);
                }
                line.echoBytes = c.echoBytes;
                line.echoWrongAt = c.wrongAt;
                if (!c.replies) line.script = [](const Frame&) { return std::vector<std::uint8_t>{}; };
                EXPECT_EQ(exchange(1, '4', 800, 0), 11);
                line.echoBytes = kFrameSize;
                line.echoWrongAt = -1;
                expectTestAnswered(1, '2');
            });
        }
    }
}

// With the echo off the link takes what comes as it always did: a line that does not echo is
// served exactly as before.
TEST_P(EchoTest, OffOnAQuietLineIsTheLinkAsBefore) {
    setEchoMode(EchoMode::Off);
    line.echo = false;
    withPort([&] { expectEqualReplyTaken(); });
    EXPECT_FALSE(lineEchoes());
}

INSTANTIATE_TEST_SUITE_P(Paths, EchoTest,
                         ::testing::Values(Path::Interrupt, Path::InterruptNoThre, Path::InterruptFast, Path::Bios),
                         pathName);

}  // namespace
