// The built-in line shows every kind of row the Poll and Run modes can meet.
#include <gtest/gtest.h>

#include <set>

#include "sim/Simulator.h"

namespace {

TEST(DefaultLine, HoldsEveryKindOfRow) {
    const auto line = sim::defaultLine();
    std::set<int> addresses, steps, states;
    bool faulty = false;
    for (const auto& c : line) {
        EXPECT_TRUE(addresses.insert(c.address).second) << "address " << c.address << " twice";
        steps.insert(c.stepMl);
        states.insert(c.state);
        faulty = faulty || c.fault != sim::Fault::None;
    }
    EXPECT_LT(addresses.size(), 16u) << "an empty address";
    EXPECT_TRUE(faulty);
    EXPECT_TRUE(states.count(4) && states.count(6) && states.count(5)) << "stopped, failed and idle ones";
    // One controller a dose-step label.
    for (int step : {10000, 5000, 2000, 1000, 500, 100, 50, 20, 10, 5, 2, 1}) EXPECT_TRUE(steps.count(step)) << step;
}

}  // namespace
