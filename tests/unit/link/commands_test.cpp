/*
 * Runs each command routine over an open port against a scripted controller and checks its result
 * code, the commands that went out and the globals it leaves behind. A test first sets what the
 * controller will answer (state, status, body or silence), then calls the routine through `run`,
 * then looks at the recorded requests and at globals such as `stateChar`, `precheckDone`,
 * `requestParams` and `deliveredDose`. A routine whose last argument is 1 sends a Test ('4')
 * first, and the state in its reply decides whether the command follows. The globals carry over
 * from one `run` to the next within a test, so the order of the steps matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/Random.h"
#include "base/Settings.h"
#include "link/Commands.h"
#include "link/Frame.h"
#include "tests/unit/link/ScriptedController.h"

namespace {

using namespace zorvad;

// Bytes 17 to 20, the four parameter characters; the end position 21 is exclusive.
std::string params(const Frame& f) { return std::string(f.begin() + 17, f.begin() + 21); }
// Six characters from byte `at`: 5 gives bytes 5 to 10, and 11 gives bytes 11 to 16, which end
// just before the parameters. `at` has to leave six bytes in the frame.
std::string digits(const Frame& f, std::size_t at) {
    return std::string(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at) + 6);
}


// The routines against a scripted controller whose Test reply reports `state`.
class CommandsTest : public linktest::ScriptedControllerTest {
protected:
    // In state '5' dose, full tank and setup pass their pre-check, so tests of these need not set
    // a state.
    CommandsTest() { state = '5'; }

    ExchangeResult run(const std::function<ExchangeResult()>& routine) {
        // No test expects -1, so a routine that was never called cannot pass for one that returned
        // a result.
        ExchangeResult r = -1;
        withOpenPort([&] { r = routine(); });
        return r;
    }
};

struct RuleCase {
    const char* name;
    std::function<ExchangeResult()> routine;
    int extensions;
    char state;
    ExchangeResult expected;
    // The command bytes in the order sent: "45" is a Test followed by a start, "4" a Test after
    // which the command was held back.
    const char* sent;
    int precheckDone;
};

TEST_F(CommandsTest, StateRulesOfThePrecheck) {
    const RuleCase cases[] = {
        {"start in 2, extensions", [] { return cmdStart(1, 1); }, 1, '2', 0, "45", 1},
        {"start in 2, strict", [] { return cmdStart(1, 1); }, 0, '2', 14, "4", 1},
        {"start in 3, extensions", [] { return cmdStart(1, 1); }, 1, '3', 0, "45", 1},
        {"start in 3, strict", [] { return cmdStart(1, 1); }, 0, '3', 14, "4", 1},
        {"start in 1, strict", [] { return cmdStart(1, 1); }, 0, '1', 0, "45", 1},
        {"start in 4, strict", [] { return cmdStart(1, 1); }, 0, '4', 0, "45", 1},
        {"start in 5", [] { return cmdStart(1, 1); }, 1, '5', 14, "4", 1},
        {"start in 7", [] { return cmdStart(1, 1); }, 1, '7', 14, "4", 1},
        {"start without precheck", [] { return cmdStart(1, 0); }, 0, '5', 0, "5", 0},
        {"stop in 1, strict", [] { return cmdStop(1, 1); }, 0, '1', 14, "4", 1},
        {"stop in 1, extensions", [] { return cmdStop(1, 1); }, 1, '1', 0, "46", 1},
        {"stop in 6, extensions", [] { return cmdStop(1, 1); }, 1, '6', 0, "46", 1},
        {"stop in 3, strict", [] { return cmdStop(1, 1); }, 0, '3', 0, "46", 1},
        {"dose in 5", [] { return cmdDose(1, 1); }, 1, '5', 0, "41", 1},
        {"dose in 1", [] { return cmdDose(1, 1); }, 1, '1', 14, "4", 1},
        {"full tank in 5", [] { return cmdFullTank(1, 1); }, 0, '5', 0, "49", 1},
        {"full tank in 3", [] { return cmdFullTank(1, 1); }, 1, '3', 14, "4", 1},
        {"setup in 5", [] { return cmdSetup(1, 1); }, 1, '5', 0, "43", 1},
        {"setup in 2", [] { return cmdSetup(1, 1); }, 1, '2', 14, "4", 1},
        {"query params in any state", [] { return cmdQueryParams(1, 1); }, 0, '6', 0, "48", 1},
        {"query version in any state", [] { return cmdQueryVersion(1, 1); }, 0, '7', 0, "4U", 1},
        {"query version without precheck", [] { return cmdQueryVersion(1, 0); }, 0, '7', 0, "U", 0},
        {"reset never prechecks", [] { return cmdReset(1); }, 0, '3', 0, "7", 0},
        {"extended test never prechecks", [] { return cmdExtendedTest(1); }, 0, '3', 0, "T", 0},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        settings.extensionsEnabled = c.extensions;
        state = c.state;
        // 7 is neither 0 nor 1, so a routine that leaves the flag alone fails the check below.
        precheckDone = 7;
        EXPECT_EQ(run(c.routine), c.expected);
        EXPECT_EQ(commandsSent(), c.sent);
        EXPECT_EQ(precheckDone, c.precheckDone);
        // Without a pre-check no Test goes out, so there is no newly reported state to compare.
        if (c.precheckDone) {
            EXPECT_EQ(stateChar, c.state);
        }
    }
}

// Every routine with a pre-check against every state byte, under both protocol settings:
// allowed, the Test and the command go out and the command's result comes back; refused,
// only the Test goes out and the result is 14. In the lists '0' stands for a state byte of 00h.
TEST_F(CommandsTest, StateRulesForEveryStateUnderBothProtocols) {
    struct StateRules {
        const char* name;
        std::function<ExchangeResult()> routine;
        char command;
        const char* strictStates;
        const char* extendedStates;
    };
    // Only start and stop depend on the protocol setting: start goes from "14" to "1234", stop
    // from "3" to every state in the list.
    const StateRules rules[] = {
        {"dose", [] { return cmdDose(1, 1); }, '1', "5", "5"},
        {"start", [] { return cmdStart(1, 1); }, '5', "14", "1234"},
        {"stop", [] { return cmdStop(1, 1); }, '6', "3", "12345670"},
        {"full tank", [] { return cmdFullTank(1, 1); }, '9', "5", "5"},
        {"setup", [] { return cmdSetup(1, 1); }, '3', "5", "5"},
        {"query params", [] { return cmdQueryParams(1, 1); }, '8', "12345670", "12345670"},
        {"query version", [] { return cmdQueryVersion(1, 1); }, 'U', "12345670", "12345670"},
    };
    constexpr char kStates[] = {'1', '2', '3', '4', '5', '6', '7', '\0'};
    for (const StateRules& rule : rules) {
        for (int extensions : {0, 1}) {
            for (char s : kStates) {
                const char* allowedList = extensions ? rule.extendedStates : rule.strictStates;
                // `strchr` given a zero byte finds the terminator of whichever list it searches,
                // so 00h would look allowed everywhere. Mapped to '0' it is looked up like the
                // rest: for a strict start, "14" holds no '0', so the result must be 14.
                const bool allowed = std::strchr(allowedList, s == 0 ? '0' : s) != nullptr;
                SCOPED_TRACE(std::string(rule.name) + (extensions ? ", extensions" : ", strict") + ", state " +
                             (s == 0 ? std::string("00h") : std::string(1, s)));
                settings.extensionsEnabled = extensions;
                state = s;
                precheckDone = 7;
                EXPECT_EQ(run(rule.routine), allowed ? 0 : 14);
                // The braces make a two-character string; parentheses would select the constructor
                // that takes a count and a character.
                const std::string sent = allowed ? std::string{'4', rule.command} : std::string("4");
                EXPECT_EQ(commandsSent(), sent);
                EXPECT_EQ(precheckDone, 1);
                // The reported state is kept even when it made the routine refuse the command.
                EXPECT_EQ(stateChar, s);
            }
        }
    }
}

TEST_F(CommandsTest, FailedPrecheckSendsNothingElse) {
    struct Case {
        bool silent;
        char status;
        ExchangeResult expected;
    };
    // A silent controller gives 10, and a refused Test gives its status digit as a number. The
    // fixture's state '5' would make a start return 14, so these results also show that a failed
    // Test is reported before the state is judged.
    for (Case c : {Case{true, '0', 10}, Case{false, '1', 1}, Case{false, '3', 3}}) {
        testSilent = c.silent;
        testStatus = c.status;
        // A marker the controller never reports here, so any write to `stateChar` after a failed
        // Test shows up.
        stateChar = 'x';
        EXPECT_EQ(run([] { return cmdStart(1, 1); }), c.expected);
        EXPECT_EQ(commandsSent(), "4");
        EXPECT_EQ(precheckDone, 0);
        EXPECT_EQ(stateChar, 'x');
        EXPECT_EQ(lastTestRequest, line.requests[0]);  // kept whatever the result
    }
}

TEST_F(CommandsTest, TestKeepsTheStateAndBothFrames) {
    state = '3';
    // Nonzero on purpose: the Test must send "0000" whatever the user has entered.
    setRequestParams("1234");
    EXPECT_EQ(run([] { return cmdTest(4); }), 0);
    EXPECT_EQ(stateChar, '3');
    EXPECT_EQ(lastTestRequest, requestFrame);
    EXPECT_EQ(lastTestReply, replyFrame);
    EXPECT_EQ(params(requestFrame), "0000");
    EXPECT_EQ(digits(requestFrame, 5), "000800");
    // Taken before the next Test, to compare with what is left after the refusal.
    Frame kept = lastTestReply;

    testStatus = '2';  // a refused Test leaves the last good reply and state
    EXPECT_EQ(run([] { return cmdTest(4); }), 2);
    EXPECT_EQ(lastTestReply, kept);
    EXPECT_EQ(stateChar, '3');
    EXPECT_EQ(lastTestRequest, line.requests[0]);
}

TEST_F(CommandsTest, SetupCarriesTheUserParametersAfterAZeroTest) {
    setRequestParams("1010");
    EXPECT_EQ(run([] { return cmdSetup(2, 1); }), 0);
    // Stops the test here if a request is missing, since the next lines index both.
    ASSERT_EQ(line.requests.size(), 2u);
    EXPECT_EQ(params(line.requests[0]), "0000");
    EXPECT_EQ(params(line.requests[1]), "1010");
    EXPECT_EQ(params(requestFrame), "1010");

    // Without the pre-check, and when the command's own exchange fails, they stay.
    commandSilent = true;
    setRequestParams("A5B6");
    EXPECT_EQ(run([] { return cmdSetup(2, 0); }), 10);
    // The record starts afresh with each `run`: index 0 is now the setup itself, not the Test of
    // the run before.
    EXPECT_EQ(params(line.requests[0]), "A5B6");
    EXPECT_EQ(std::string(requestParams, 4), "A5B6");
}

TEST_F(CommandsTest, OtherCommandsSendZeroParameters) {
    setRequestParams("9999");
    // Sent without a pre-check, so request 0 is the stop. Unlike setup, it also leaves the user's
    // parameters zeroed.
    EXPECT_EQ(run([] { return cmdStop(3, 0); }), 0);
    EXPECT_EQ(params(line.requests[0]), "0000");
    EXPECT_EQ(std::string(requestParams, 4), "0000");
}

TEST_F(CommandsTest, QueryParamsAndExtendedTestHandBackTheReplyCharacters) {
    commandBody = "00000000000052C2";  // bytes 5..20: byte 18 is '2', data for "8"
    EXPECT_EQ(run([] { return cmdQueryParams(1, 1); }), 0);
    EXPECT_EQ(std::string(requestParams, 4), "52C2");

    // The last four characters land in bytes 17 to 20. Here byte 18 is the status: '0' in "7003"
    // succeeds, while '2' in "7203" below makes the result 2.
    commandBody = "0000000000007003";
    EXPECT_EQ(run([] { return cmdExtendedTest(1); }), 0);
    EXPECT_EQ(std::string(requestParams, 4), "7003");

    commandBody = "0000000000007203";  // a refusal hands nothing back
    // Clears the "7003" of the previous reply, which could otherwise be mistaken for something
    // handed back.
    setRequestParams("0000");
    EXPECT_EQ(run([] { return cmdExtendedTest(1); }), 2);
    EXPECT_EQ(std::string(requestParams, 4), "0000");
}

TEST_F(CommandsTest, DoseSendsTheDoseAndReadsTheDeliveredOne) {
    doseToSend = 12340;
    // The body starts at byte 5, so "012300" fills bytes 11 to 16 and reads as 12300. It differs
    // from the 12340 sent, so the check cannot pass on an echo of the request.
    commandBody = "000800012300";
    EXPECT_EQ(run([] { return cmdDose(5, 1); }), 0);
    ASSERT_EQ(line.requests.size(), 2u);
    EXPECT_EQ(digits(line.requests[0], 11), "000000");  // the Test carries no dose
    EXPECT_EQ(digits(line.requests[1], 11), "012340");
    EXPECT_EQ(deliveredDose, 12300);

    state = '1';  // refused before the exchange: the last dose stays
    EXPECT_EQ(run([] { return cmdDose(5, 1); }), 14);
    EXPECT_EQ(deliveredDose, 12300);

    commandSilent = true;  // reached the exchange and failed: 0
    // With no pre-check the state '1' set above cannot refuse the dose, so it goes out and meets
    // the silence.
    EXPECT_EQ(run([] { return cmdDose(5, 0); }), 10);
    EXPECT_EQ(deliveredDose, 0);
}

}  // namespace
