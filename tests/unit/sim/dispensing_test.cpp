// The dispenser states 1..7 through commands, time and injected failures.
#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "sim/Dispenser.h"

using namespace simtest;
using sim::ControllerConfig;
using sim::Kind;

namespace {

// Sends commands to a simulated controller through Master, moves its clock by hand and reads
// status, state and volume back from the reply. In a 23-byte reply, byte 18 is the status digit,
// byte 20 the state, and bytes 11 to 16 the volume. Asking takes time too: the request is paced at
// line speed and the reply is awaited for 40 ms, so a running dose moves on with each question.
// Exact volumes are therefore worked out from lastSent, not from the waits alone.
constexpr Nanoseconds kSecond = 1000 * kMs;

// One controller at 60 l/min: a litre a second, a millilitre a millisecond.
class Dispensing : public ::testing::Test {
protected:
    // 60 litres a minute is 1000 ml a second, so elapsed milliseconds can be compared directly
    // with millilitres. State 5, with no dose pending, is where an order can begin.
    static ControllerConfig config(int state = 5) {
        ControllerConfig c;
        c.address = 6;
        c.kind = Kind::Vegur42;
        c.stepMl = 10;
        c.flowLpm = 60;
        c.state = state;
        return c;
    }
    // Declared before `master`, which keeps a reference to it.
    sim::Simulator simulator{{config()}};
    Master master{simulator};

    std::vector<std::uint8_t> ask(char command, int number2 = 0) {
        // Listens for 40 ms instead of the default 200, so that a question lets less of a running
        // dose through.
        return master.exchange(request(6, command, 800, number2), 40 * kMs);
    }
    char status(char command, int number2 = 0) {
        const auto reply = ask(command, number2);
        // A missing or short reply becomes '?', which matches no expected status, instead of being
        // indexed past its end.
        return reply.size() == 23 ? static_cast<char>(reply[18]) : '?';
    }
    char state() { return static_cast<char>(ask('4')[20]); }
    int reported() { return std::stoi(text(ask('4'), 11, 6)); }
};

}  // namespace

TEST_F(Dispensing, DoseRunsAtTheFlowRateToItsEndAndBackToNoDose) {
    ASSERT_EQ(status('1', 2000), '0');
    EXPECT_EQ(state(), '1');
    EXPECT_EQ(reported(), 2000) << "ready: the dose";
    ASSERT_EQ(status('5'), '0');
    // The flow starts when the last byte of the start command arrives, not when the reply has been
    // heard.
    const Nanoseconds started = master.lastSent;
    master.wait(1 * kSecond);
    const auto midway = ask('4');
    EXPECT_EQ(midway[20], '3');
    EXPECT_EQ(std::stoi(text(midway, 11, 6)), (master.lastSent - started) / kMs) << "a litre a second";
    // The two waits alone make up the 2000 ms that the dose needs, and the exchanges add to them,
    // so it must have ended by now.
    master.wait(1 * kSecond);
    EXPECT_EQ(state(), '5');
    EXPECT_EQ(reported(), 2000) << "the delivered volume stays reported";
    master.wait(10 * kSecond);
    EXPECT_EQ(reported(), 2000);
    EXPECT_EQ(state(), '5');
}

TEST_F(Dispensing, StopHoldsTheRestAndStartGoesOnToTheEnd) {
    ASSERT_EQ(status('1', 3000), '0');
    ASSERT_EQ(status('5'), '0');
    master.wait(1 * kSecond);
    ASSERT_EQ(status('6'), '0');
    EXPECT_EQ(state(), '4');
    const int held = reported();
    master.wait(5 * kSecond);
    EXPECT_EQ(reported(), held) << "nothing flows while stopped";
    ASSERT_EQ(status('5'), '0');
    // A little over a second flowed before the stop, so after one more second the 3000 ml dose is
    // still running; the next two seconds finish it.
    master.wait(1 * kSecond);
    EXPECT_EQ(state(), '3');
    master.wait(2 * kSecond);
    EXPECT_EQ(state(), '5');
    EXPECT_EQ(reported(), 3000) << "exactly the dose, however often it was stopped";
}

TEST_F(Dispensing, StopBeforeTheStartLeavesTheWholeDoseAsRemainder) {
    ASSERT_EQ(status('1', 1000), '0');
    ASSERT_EQ(status('6'), '0');
    EXPECT_EQ(state(), '2');
    EXPECT_EQ(status('6'), '0') << "stopping again changes nothing";
    EXPECT_EQ(state(), '2');
    EXPECT_EQ(status('1', 2000), '2') << "no new dose while a remainder is left";
    EXPECT_EQ(status('9'), '2') << "nor a full-tank order";
    EXPECT_EQ(state(), '2');
    ASSERT_EQ(status('5'), '0');
    EXPECT_EQ(state(), '3');
    master.wait(2 * kSecond);
    EXPECT_EQ(state(), '5');
}

TEST_F(Dispensing, FullTankRunStopsIntoSevenAndOnlyResetEndsIt) {
    ASSERT_EQ(status('9'), '0');
    EXPECT_EQ(state(), '1');
    EXPECT_EQ(reported(), 0);
    ASSERT_EQ(status('5'), '0');
    const Nanoseconds started = master.lastSent;
    master.wait(2 * kSecond);
    ASSERT_EQ(status('6'), '0');
    const Nanoseconds stopped = master.lastSent;
    EXPECT_EQ(state(), '7');
    // The volume is fixed at the moment the stop arrived, so the later questions do not add to it.
    EXPECT_EQ(reported(), (stopped - started) / kMs);
    EXPECT_EQ(status('5'), '2');
    EXPECT_EQ(status('1', 1000), '2');
    ASSERT_EQ(status('7'), '0');
    EXPECT_EQ(state(), '5');
}

TEST_F(Dispensing, FullTankRunEndsWhenTheTankIsFull) {
    ASSERT_EQ(status('9'), '0');
    ASSERT_EQ(status('5'), '0');
    // At one millilitre a millisecond the tank's volume is also its filling time in milliseconds;
    // the extra second takes the run past the end.
    master.wait(sim::kFullTankMl * kMs + kSecond);
    EXPECT_EQ(state(), '7');
    EXPECT_EQ(reported(), sim::kFullTankMl);
}

TEST_F(Dispensing, ResetEndsAnyOrderAndClearsAFailure) {
    ASSERT_EQ(status('1', 5000), '0');
    ASSERT_EQ(status('5'), '0');
    master.wait(1 * kSecond);
    ASSERT_EQ(status('7'), '0');
    EXPECT_EQ(state(), '5');
    const int after = reported();
    master.wait(2 * kSecond);
    EXPECT_EQ(reported(), after) << "the reset stops the flow";

    ASSERT_EQ(status('1', 5000), '0');
    ASSERT_EQ(status('5'), '0');
    simulator.injectFailure(6);
    EXPECT_EQ(state(), '6');
    // A failed dispenser refuses every order and control command in this list with '2'; the reset
    // below is what brings it back to 5.
    for (char refused : {'1', '9', '5', '6', '3'}) EXPECT_EQ(status(refused, 1000), '2') << refused;
    EXPECT_EQ(status('T'), '0') << "questions are still answered";
    ASSERT_EQ(status('7'), '0');
    EXPECT_EQ(state(), '5');
}

TEST_F(Dispensing, CommandsRefusedWhereTheStateDoesNotAllowThem) {
    // In state 5 there is nothing to start or stop.
    EXPECT_EQ(status('5'), '2');
    EXPECT_EQ(status('6'), '2');
    ASSERT_EQ(status('1', 1000), '0');
    EXPECT_EQ(status('1', 2000), '0') << "a ready dispenser takes a new dose";
    // The new dose replaces the first one and is not added to it.
    EXPECT_EQ(reported(), 2000);
    ASSERT_EQ(status('5'), '0');
    EXPECT_EQ(status('5'), '0') << "starting while dispensing changes nothing";
    EXPECT_EQ(status('1', 1000), '2');
    EXPECT_EQ(status('9'), '2');
    EXPECT_EQ(status('3'), '2');
    ASSERT_EQ(status('6'), '0');
    EXPECT_EQ(status('1', 1000), '2');
    EXPECT_EQ(state(), '4');
}

// Every order and control command in every state: the status digit and the state after it.
TEST(DispensingStart, EveryCommandInEveryState) {
    // Both strings are indexed by state minus one. For '5' in state 4 the fourth characters are
    // '0' and '3': accepted, and dispensing afterwards.
    struct Rule {
        char command;
        const char* statuses;  // for states 1..7
        const char* after;
    };
    const Rule rules[] = {
        {'1', "0222022", "1234167"},  // a dose only when there is none or it is not started
        {'9', "0222022", "1234167"}, {'5', "0000222", "3333567"}, {'6', "0000220", "2244567"},
        {'7', "0000000", "5555555"}, {'3', "2222022", "1234567"}, {'4', "0000000", "1234567"},
    };
    for (const Rule& rule : rules) {
        for (int s = 1; s <= 7; ++s) {
            SCOPED_TRACE(std::string(1, rule.command) + " in state " + std::to_string(s));
            ControllerConfig c;
            c.address = 1;
            c.kind = Kind::Vegur30;
            c.stepMl = 10;
            c.state = s;
            // Built anew for each pair, so no earlier command influences the state under test.
            sim::Simulator simulator({c});
            Master master(simulator);
            // Only the dose command carries a volume, a multiple of the 10 ml step.
            const int dose = rule.command == '1' ? 2000 : 0;
            const auto reply = master.exchange(request(1, rule.command, 800, dose), 40 * kMs);
            ASSERT_EQ(reply.size(), 23u);
            EXPECT_EQ(reply[18], rule.statuses[s - 1]);
            EXPECT_EQ(simulator.state(1), rule.after[s - 1] - '0');
        }
    }
}

TEST(DispensingStart, EveryConfiguredStateIsReportedFromTheFirstRequest) {
    for (int s = 1; s <= 7; ++s) {
        ControllerConfig c;
        c.address = 1;
        c.kind = Kind::Vegur30;
        c.state = s;
        sim::Simulator simulator({c});
        Master master(simulator);
        master.now = 123 * kMs;  // the caller's clock need not start at zero
        const auto reply = master.exchange(request(1, '4'), 40 * kMs);
        ASSERT_EQ(reply.size(), 23u);
        EXPECT_EQ(reply[20], '0' + s);
        EXPECT_EQ(simulator.state(1), s);
    }
}

TEST(DispensingStart, ConfiguredDispensingRunsFromTheFirstMomentSeen) {
    ControllerConfig c;
    c.address = 1;
    c.state = 3;
    c.stepMl = 1;
    c.flowLpm = 60;
    sim::Simulator simulator({c});
    // The first call only fixes the starting time: the 5000 ms already on the clock deliver
    // nothing.
    simulator.takeOutput(5000 * kMs);
    EXPECT_EQ(simulator.delivered(1), 0);
    simulator.takeOutput(5000 * kMs + sim::kPresetDoseMl * kMs / 2);
    EXPECT_EQ(simulator.delivered(1), sim::kPresetDoseMl / 2);
    simulator.takeOutput(5000 * kMs + sim::kPresetDoseMl * kMs);
    EXPECT_EQ(simulator.state(1), 5);
    EXPECT_EQ(simulator.delivered(1), sim::kPresetDoseMl);
}

TEST(DispenserAlone, SlowFlowOverLongTimesNeitherOverflowsNorOvershoots) {
    sim::Dispenser d(1, 1, 5);
    d.advance(0);
    // The order returns the dose it accepted, here in full.
    ASSERT_EQ(d.order(999999), 999999);
    ASSERT_TRUE(d.start());
    d.advance(60LL * 1'000'000'000);  // a minute: one litre
    EXPECT_EQ(d.delivered(), 1000);
    // About 4.6e18 ns: multiplying that by 1000 ml would exceed 64 bits. The dose needs only about
    // 1000 minutes, so the volume must stop at 999999.
    d.advance(INT64_MAX / 2);
    EXPECT_EQ(d.state(), 5);
    EXPECT_EQ(d.delivered(), 999999);
    d.advance(0);  // the clock never runs back
    EXPECT_EQ(d.delivered(), 999999);
}
