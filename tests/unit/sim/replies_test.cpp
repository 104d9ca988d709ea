// What each controller kind answers, field by field.
#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "sim/KindTable.h"
#include "tests/support/Controllers.h"

using namespace simtest;
using sim::ControllerConfig;
using sim::Kind;

namespace {

using testline::controller;

// Puts a simulator and its master together for one test. The simulator is declared first because
// members are built in declaration order and the master is constructed from it.
struct Line {
    explicit Line(std::vector<ControllerConfig> controllers) : simulator(std::move(controllers)), master(simulator) {}
    sim::Simulator simulator;
    Master master;
    // The price is fixed at 800, and number2 is the dose when the command is '1'. Tests that need
    // another price or a damaged frame call master.exchange themselves.
    std::vector<std::uint8_t> ask(int address, char command, int number2 = 0, std::string_view params = "0000") {
        return master.exchange(request(address, command, 800, number2, params));
    }
};

// Checks the parts that replies share whatever their fields say: the markers, the echoed address
// and command, and the check byte. The size comes first because the lines after it index up to
// byte 22.
void expectWellFormed(const std::vector<std::uint8_t>& reply, std::string_view address, char command) {
    ASSERT_EQ(reply.size(), 23u);
    EXPECT_EQ(reply[0], 0x01);
    EXPECT_EQ(text(reply, 1, 2), address);
    EXPECT_EQ(reply[3], command);
    EXPECT_EQ(reply[4], 0x02);
    EXPECT_EQ(reply[21], 0x03);
    EXPECT_EQ(reply[22], sim::checkByte(asFrame(reply)));
}

}  // namespace

TEST(Replies, TestGivesPriceDoseStatusAndState) {
    Line line({controller(1, Kind::Plain), controller(16, Kind::Vegur40)});
    const auto reply = line.master.exchange(request(1, '4', 123456));
    expectWellFormed(reply, "01", '4');
    EXPECT_EQ(text(reply, 5, 6), "123456") << "number 1 is the request's price";
    EXPECT_EQ(text(reply, 11, 6), "000000");
    // The last four characters read one by one: byte 18 is the status, '0' for accepted, and byte
    // 20 is the state, '5' here. Later tests look at those two positions alone.
    EXPECT_EQ(text(reply, 17, 4), "0005");

    // Address 16 travels as "10", because the two address characters are hexadecimal.
    const auto last = line.ask(16, '4');
    expectWellFormed(last, "10", '4');
    EXPECT_EQ(text(last, 17, 4), "0005");
}

TEST(Replies, ExtendedTestCarriesTheCircuitCharacterOnlyForVegur) {
    ControllerConfig vegur = controller(3, Kind::Vegur42);
    vegur.circuits = '5';
    vegur.state = 6;
    Line line({controller(1, Kind::Plain), controller(2, Kind::PlainSilentT), vegur});

    const auto extended = line.ask(3, 'T');
    expectWellFormed(extended, "03", 'T');
    // With circuits '5' and state 6 the field reads "0056": byte 19 carries the circuit character
    // and byte 20 the state.
    EXPECT_EQ(text(extended, 17, 4), "0056");
    EXPECT_EQ(text(line.ask(3, '4'), 17, 4), "0006") << "the plain Test leaves byte 19 at 0";

    const auto plain = line.ask(1, 'T');
    expectWellFormed(plain, "01", 'T');
    EXPECT_EQ(plain[18], '2') << "a plain controller does not know T";

    // PlainSilentT gives no reply at all to T, 8 and U, where Plain replies with status 2. A
    // master therefore has to cope with both a refusal and a timeout.
    EXPECT_TRUE(line.ask(2, 'T').empty());
    EXPECT_TRUE(line.ask(2, '8').empty());
    EXPECT_TRUE(line.ask(2, 'U').empty());
    EXPECT_EQ(line.ask(2, '4').size(), 23u) << "but it answers everything else";
    EXPECT_EQ(line.ask(1, '8')[18], '2');
    EXPECT_EQ(line.ask(1, 'U')[18], '2');
}

TEST(Replies, VersionReplyGivesModelVersionAndDipBytesForEveryModel) {
    struct Case {
        Kind kind;
        const char* model;
    };
    const Case cases[] = {{Kind::Vegur30, "030"},  {Kind::Vegur34, "034"}, {Kind::Vegur40, "040"},
                          {Kind::Vegur42, "042"},  {Kind::Vegur60, "060"}, {Kind::Vegur301, "301"},
                          {Kind::Vegur302, "302"}, {Kind::Vegur150, "150"}};
    for (const Case& c : cases) {
        ControllerConfig config = controller(5, c.kind);
        // Two version lengths are needed to see the padding: "12.5" loses its point and becomes
        // "125", while "3.4" becomes "34" and is filled up to "034".
        config.version = c.kind == Kind::Vegur302 ? "12.5" : "3.4";
        config.dip[0] = 0x5A;
        config.dip[1] = 0x01;
        config.dip[2] = 0xFF;
        Line line({config});
        const auto reply = line.ask(5, 'U');
        expectWellFormed(reply, "05", 'U');
        EXPECT_EQ(text(reply, 5, 3), c.model);
        EXPECT_EQ(text(reply, 8, 3), c.kind == Kind::Vegur302 ? "125" : "034");
        EXPECT_EQ(reply[17], '0');
        // In a version reply bytes 18 to 20 are the raw DIP bytes, so byte 18 must not be read as
        // a status here. The value 01h also shows that a start byte may stand inside a reply as
        // data.
        EXPECT_EQ(reply[18], 0x5A);
        EXPECT_EQ(reply[19], 0x01);
        EXPECT_EQ(reply[20], 0xFF);
    }
}

TEST(Replies, SetupParametersBecomeWhatTheParameterQueryReports) {
    ControllerConfig config = controller(4, Kind::Vegur34);
    config.params = "0101";
    Line line({config});
    EXPECT_EQ(text(line.ask(4, '8'), 17, 4), "0101");

    const auto setup = line.ask(4, '3', 0, "1010");
    // The Setup reply shows status and state, not the new parameters; only the query with '8'
    // reports what was stored.
    EXPECT_EQ(text(setup, 17, 4), "0005");
    EXPECT_EQ(text(line.ask(4, '8'), 17, 4), "1010");

    // Setup is refused once an order is in hand.
    ASSERT_EQ(line.ask(4, '1', 5000)[18], '0');
    // The refused "7777" must leave the earlier "1010" in place, which the next query checks.
    EXPECT_EQ(line.ask(4, '3', 0, "7777")[18], '2');
    EXPECT_EQ(text(line.ask(4, '8'), 17, 4), "1010");
}

TEST(Replies, WrongCheckByteGetsStatusThreeAndIsNotObeyed) {
    Line line({controller(7, Kind::Vegur60)});
    sim::Frame bad = request(7, '1', 800, 5000);
    // Flipping one bit of the check byte leaves address and command readable, so the controller
    // can still reply and echo them.
    bad[22] ^= 0x40;
    const auto reply = line.master.exchange(bad);
    expectWellFormed(reply, "07", '1');
    EXPECT_EQ(reply[18], '3');
    // State 5 in the reply and in the simulator shows that the order for 5000 was not taken,
    // although the frame held a complete one.
    EXPECT_EQ(reply[20], '5');
    EXPECT_EQ(line.simulator.state(7), 5);
}

TEST(Replies, UnknownCommandGetsStatusTwo) {
    Line line({controller(1, Kind::Vegur30)});
    // The lower-case 'u' and 't' show that commands are case-sensitive: 'U' and 'T' are known to
    // Vegur kinds, these are not.
    for (char command : {'X', '0', '2', 'u', 't'}) {
        const auto reply = line.ask(1, command);
        expectWellFormed(reply, "01", command);
        EXPECT_EQ(reply[18], '2') << command;
    }
}

TEST(Replies, BroadcastIsObeyedByAllAndAnsweredByNone) {
    Line line({controller(1, Kind::Plain), controller(9, Kind::Vegur302)});
    // Both controllers get an order first, so that state 5 after the broadcast is a change and not
    // just the state they started in.
    ASSERT_EQ(line.ask(1, '1', 2000)[18], '0');
    ASSERT_EQ(line.ask(9, '1', 3000)[18], '0');
    ASSERT_EQ(line.ask(9, '5')[18], '0');

    EXPECT_TRUE(line.ask(0, '7').empty());
    EXPECT_EQ(line.simulator.state(1), 5);
    EXPECT_EQ(line.simulator.state(9), 5);

    // A broadcast with a bad check byte does nothing at all.
    ASSERT_EQ(line.ask(1, '1', 2000)[18], '0');
    sim::Frame bad = request(0, '7');
    bad[22] ^= 1;
    EXPECT_TRUE(line.master.exchange(bad).empty());
    // State 1 is the order given just above; had the damaged broadcast been obeyed, it would be 5
    // again.
    EXPECT_EQ(line.simulator.state(1), 1);
}

TEST(Replies, AddressesWithoutAControllerStaySilent) {
    Line line({controller(1, Kind::Plain)});
    // These addresses can all be written in two hexadecimal digits, so the silence comes from no
    // controller having them.
    for (int address : {2, 16, 17, 0x20, 0xFF}) EXPECT_TRUE(line.ask(address, '4').empty()) << address;
    sim::Frame lower = request(10, '4');
    Line ten({controller(10, Kind::Plain)});
    lower[2] = 'a';
    // The check byte is worked out anew after "0A" becomes "0a"; otherwise the silence could be
    // put down to a bad check byte. The last line shows that the same controller does answer to
    // "0A".
    lower[22] = sim::checkByte(lower);
    EXPECT_TRUE(ten.master.exchange(lower).empty()) << "addresses are upper-case hexadecimal";
    EXPECT_EQ(ten.ask(10, '4').size(), 23u);
}

TEST(Replies, DoseIsRoundedDownToTheStep) {
    struct Case {
        int step;
        int requested;
        int accepted;  // 0: refused
    };
    // The accepted dose is the whole number of steps times the step: 17777 / 2000 gives 8, so
    // 16000. When no whole step fits, as with 99 at step 100, the result is 0 and the order is
    // refused.
    const Case cases[] = {{10, 17777, 17770},  {1, 17777, 17777},    {1000, 17777, 17000},
                          {500, 17777, 17500}, {2000, 17777, 16000}, {10000, 17777, 10000},
                          {5, 999999, 999995}, {100, 99, 0},         {10, 0, 0}};
    for (const Case& c : cases) {
        ControllerConfig config = controller(2, Kind::Vegur30);
        config.stepMl = c.step;
        Line line({config});
        const auto reply = line.ask(2, '1', c.requested);
        expectWellFormed(reply, "02", '1');
        EXPECT_EQ(reply[18], c.accepted ? '0' : '2') << c.step << " " << c.requested;
        // A refused order replies with zeros in the dose field and stays in state 5; an accepted
        // one shows the rounded dose and state 1.
        EXPECT_EQ(std::stoi(text(reply, 11, 6)), c.accepted) << c.step << " " << c.requested;
        EXPECT_EQ(reply[20], c.accepted ? '1' : '5');
        if (c.accepted) {
            EXPECT_EQ(std::stoi(text(line.ask(2, '4'), 11, 6)), c.accepted) << "Test shows the dose";
        }
    }
}

TEST(Replies, ReplyStartsAfterTheTurnaroundAndIsPacedAtTheLineSpeed) {
    for (int baud : {2400, 4800, 9600, 19200}) {
        ControllerConfig config = controller(1, Kind::Plain);
        config.turnaroundMs = 7;
        sim::Simulator simulator({config}, baud);
        Master master(simulator);
        master.send(request(1, '4'));
        const Nanoseconds lastIn = master.now;
        // A byte counts as out when its last bit has been sent, so the first is due one character
        // time after the turnaround, not right at its end.
        ASSERT_EQ(simulator.nextOutputTime(), lastIn + 7 * kMs + characterTime(baud));
        const auto out = master.listen(1000 * kMs);
        ASSERT_EQ(out.size(), 23u);
        // Each time is worked out from the start of the reply with ten bits to a character, so
        // rounding does not add up. At 9600 byte 23 is due after 23,958,333 ns; 23 times a rounded
        // 1,041,666 would give 23,958,318.
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(out[i].at, lastIn + 7 * kMs + static_cast<Nanoseconds>(i + 1) * 10'000'000'000 / baud)
                << baud << " byte " << i;
        EXPECT_FALSE(simulator.nextOutputTime());
    }
}

TEST(Replies, OutputIsHandedOutOnlyWhenDue) {
    sim::Simulator simulator({controller(1, Kind::Plain)});
    Master master(simulator);
    master.send(request(1, '4'));
    const Nanoseconds first = *simulator.nextOutputTime();
    EXPECT_TRUE(simulator.takeOutput(first - 1).empty());
    // A byte is handed out at exactly its due time, and one nanosecond earlier it is not.
    EXPECT_EQ(simulator.takeOutput(first).size(), 1u);
    const Nanoseconds second = *simulator.nextOutputTime();
    EXPECT_TRUE(simulator.takeOutput(second - 1).empty());
    // The extra nanosecond makes up for the rounding of a character time, so that the third byte
    // is surely due. The calls then hand out 1, 2 and 20 bytes, the whole 23.
    EXPECT_EQ(simulator.takeOutput(second + characterTime(9600) + 1).size(), 2u);
    EXPECT_EQ(simulator.takeOutput(second + 1000 * kMs).size(), 20u);
}

TEST(Replies, DefaultLineShowsEveryKindWithItsModel) {
    const auto line = sim::defaultLine();
    for (const sim::KindInfo& kind : sim::kKinds) {
        int count = 0;
        for (const auto& c : line) count += c.kind == kind.kind;
        EXPECT_GE(count, 1) << kind.name;
    }
    // Built without a list, the simulator is expected to run the default line, so each address in
    // that list must answer.
    sim::Simulator simulator;
    Master master(simulator);
    for (const auto& c : line) {
        const auto test = master.exchange(request(c.address, '4'));
        ASSERT_EQ(test.size(), 23u) << c.address;
        EXPECT_EQ(test[18], '0');
        const auto version = master.exchange(request(c.address, 'U'));
        if (sim::kindInfo(c.kind).vegur) {
            ASSERT_EQ(version.size(), 23u);
            // std::stoi drops the leading zeros, so "030" compares equal to a model code of 30.
            EXPECT_EQ(std::stoi(text(version, 5, 3)), sim::kindInfo(c.kind).modelCode);
        }
    }
}
