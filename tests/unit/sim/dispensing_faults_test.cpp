// The faults of the dispensing itself (a controller that refuses every start, one that stops short
// of its dose) and the ВЕГУР circuits following the dispensing as a real controller's do.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "SimTestSupport.h"

namespace simtest {
namespace {

sim::ControllerConfig config(const std::string& spec) {
    std::string error;
    auto parsed = sim::parseControllerSpec(spec, error);
    EXPECT_TRUE(parsed.has_value()) << spec << ": " << error;
    return parsed.value_or(sim::ControllerConfig{});
}

char statusOf(const std::vector<std::uint8_t>& reply) { return reply.size() > 18 ? static_cast<char>(reply[18]) : 0; }
char stateOf(const std::vector<std::uint8_t>& reply) { return reply.size() > 20 ? static_cast<char>(reply[20]) : 0; }

TEST(DispensingFaults, NoStartRefusesEveryStartAndNothingElse) {
    sim::Simulator simulator({config("1:vegur40,fault=nostart")});
    Master master(simulator);
    EXPECT_EQ(statusOf(master.exchange(request(1, '1', 800, 1000))), '0');
    const auto start = master.exchange(request(1, '5'));
    EXPECT_EQ(statusOf(start), '2');
    EXPECT_EQ(stateOf(start), '1');
    master.wait(2000 * kMs);
    EXPECT_EQ(simulator.delivered(1), 0);
    EXPECT_EQ(statusOf(master.exchange(request(1, '7'))), '0');
    EXPECT_EQ(simulator.state(1), 5);
}

TEST(DispensingFaults, ShortDoseEndsAtNineTenthsOfTheOrderDownToTheStep) {
    struct Case {
        const char* spec;
        int order, delivered;
    };
    const Case cases[] = {
        {"1:plain,fault=shortdose,flow=60", 1000, 900},
        {"1:plain,fault=shortdose,flow=60,step=100", 1500, 1300},  // 1350 down to the step
        {"1:plain,flow=60", 1000, 1000},
    };
    for (const Case& c : cases) {
        sim::Simulator simulator({config(c.spec)});
        Master master(simulator);
        master.exchange(request(1, '1', 800, c.order));
        master.exchange(request(1, '5'));
        master.wait(5000 * kMs);
        const auto test = master.exchange(request(1, '4'));
        EXPECT_EQ(stateOf(test), '5') << c.spec;
        EXPECT_EQ(simulator.delivered(1), c.delivered) << c.spec;
    }
}

TEST(DispensingFaults, CircuitsFollowTheDispensing) {
    sim::Simulator simulator({config("1:vegur302,circuits=1,flow=60")});
    Master master(simulator);
    auto circuits = [&] { return static_cast<char>(master.exchange(request(1, 'T'))[19]); };
    EXPECT_EQ(circuits(), '1');  // at rest: as configured
    master.exchange(request(1, '1', 800, 50000));
    master.exchange(request(1, '5'));
    std::set<char> seen;
    for (int k = 0; k < 20; ++k) {
        const char c = circuits();
        const int bits = c >= 'A' ? c - 'A' + 10 : c - '0';
        EXPECT_EQ(bits & 0xD, 0xD) << c;  // button as given, start signal and valve on
        seen.insert(c);
        master.wait(37 * kMs);
    }
    EXPECT_EQ(seen.size(), 2u);  // the counting-pulse circuit both open and closed
    master.exchange(request(1, '6'));
    EXPECT_EQ(circuits(), '1');  // stopped: start signal and valve off again
}

}  // namespace
}  // namespace simtest
