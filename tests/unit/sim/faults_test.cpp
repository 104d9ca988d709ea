// Injected faults: what reaches the wire instead of a good reply.
#include <gtest/gtest.h>

#include "SimTestSupport.h"
#include "tests/support/Controllers.h"

using namespace simtest;
using sim::Fault;

namespace {

// Starts from the shared controller setup and changes nothing but the fault, so a test that
// compares two faults at one address compares the fault alone.
sim::ControllerConfig faulty(int address, Fault fault) {
    sim::ControllerConfig c = testline::controller(address, sim::Kind::Vegur301);
    c.fault = fault;
    return c;
}

}  // namespace

// Runs one Test request per row and cuts off the leading noise before looking at fields, so the
// same positions hold for each fault.
TEST(Faults, EachFaultChangesTheReplyItsOwnWay) {
    struct Case {
        Fault fault;
        int address;
        std::size_t size;
        std::size_t frameAt;  // where the 01h comes
        const char* addressText;
        bool checkValid;
    };
    // Foreign raises each hexadecimal digit of the address by one, with F wrapping to 0: 15 is
    // "0F" and becomes "10", 16 is "10" and becomes "21". Noise puts 3 bytes before the 23 of a
    // frame, hence 26.
    const Case cases[] = {
        {Fault::None, 5, 23, 0, "05", true},     {Fault::BadCheck, 5, 23, 0, "05", false},
        {Fault::Foreign, 1, 23, 0, "12", true},  {Fault::Foreign, 15, 23, 0, "10", true},
        {Fault::Foreign, 16, 23, 0, "21", true}, {Fault::Noise, 5, 26, 3, "05", true},
        {Fault::Short, 5, 22, 0, "05", true},
    };
    for (const Case& c : cases) {
        sim::Simulator simulator({faulty(c.address, c.fault)});
        Master master(simulator);
        const auto reply = master.exchange(request(c.address, '4'));
        ASSERT_EQ(reply.size(), c.size) << static_cast<int>(c.fault);
        for (std::size_t i = 0; i < c.frameAt; ++i) EXPECT_NE(reply[i], 0x01) << "noise is no start byte";
        const std::vector<std::uint8_t> frame(reply.begin() + static_cast<long>(c.frameAt), reply.end());
        EXPECT_EQ(frame[0], 0x01);
        EXPECT_EQ(text(frame, 1, 2), c.addressText);
        EXPECT_EQ(frame[18], '0');
        // A short reply has 22 bytes and so no byte 22 to compare; checkValid has no effect in
        // that row.
        if (frame.size() == 23) {
            EXPECT_EQ(frame[22] == sim::checkByte(asFrame(frame)), c.checkValid);
        }
    }
}

TEST(Faults, SilentControllerNeverAnswersButStillObeys) {
    sim::Simulator simulator({faulty(2, Fault::Silent)});
    Master master(simulator);
    EXPECT_TRUE(master.exchange(request(2, '4')).empty());
    // The order gets no reply either, so the state read from the simulator is the only proof that
    // it was taken.
    EXPECT_TRUE(master.exchange(request(2, '1', 800, 1000)).empty());
    EXPECT_EQ(simulator.state(2), 1) << "only its transmitter is dead";
}

TEST(Faults, LateReplyComesWellAfterTheSevenTickWatchdog) {
    sim::Simulator simulator({faulty(3, Fault::Late)});
    Master master(simulator);
    master.send(request(3, '4'));
    const Nanoseconds sent = master.now;
    // Silence up to 490 ms and a first byte between 500 and 600 ms pin the delay from both sides.
    EXPECT_TRUE(master.listen(490 * kMs).empty());
    const auto out = master.listen(1000 * kMs);
    ASSERT_EQ(out.size(), 23u);
    EXPECT_GE(out.front().at - sent, 500 * kMs);
    EXPECT_LT(out.front().at - sent, 600 * kMs);
}

TEST(Faults, FaultsCanBeSwitchedWhileRunning) {
    sim::Simulator simulator({faulty(4, Fault::None)});
    Master master(simulator);
    ASSERT_EQ(master.exchange(request(4, '4')).size(), 23u);
    simulator.setFault(4, Fault::Silent);
    EXPECT_TRUE(master.exchange(request(4, '4')).empty());
    simulator.setFault(4, Fault::Short);
    EXPECT_EQ(master.exchange(request(4, '4')).size(), 22u);
    // Going back to None shows that an earlier fault leaves nothing behind.
    simulator.setFault(4, Fault::None);
    EXPECT_EQ(master.exchange(request(4, '4')).size(), 23u);
    simulator.setFault(9, Fault::Silent);  // no controller there: nothing happens
}
