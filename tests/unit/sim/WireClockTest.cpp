// The wire's pace for bytes a pty hands over in bursts.
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/WireClock.h"

namespace {

// Feeds write times in nanoseconds to a WireClock and checks the arrival it returns: one character
// time after the later of the write and the previous arrival. The clock remembers that arrival, so
// the order of the calls matters.
constexpr std::int64_t kMs = 1'000'000;
// Ten bits a character: 10,000,000,000 / 9600, fraction cut.
constexpr std::int64_t kCharacter9600 = 1'041'666;

TEST(WireClock, EachByteIsInACharacterTimeAfterItStartsAndNoneOvertakesAnother) {
    struct Case {
        const char* what;
        std::int64_t written;
        std::int64_t in;
    };
    const Case cases[] = {
        {"a byte on an idle wire", 10 * kMs, 10 * kMs + kCharacter9600},
        {"written together: back to back", 10 * kMs, 10 * kMs + 2 * kCharacter9600},
        {"", 10 * kMs, 10 * kMs + 3 * kCharacter9600},
        {"written while the wire is busy: after it", 12 * kMs, 10 * kMs + 4 * kCharacter9600},
        {"after a pause: from its own time", 20 * kMs, 20 * kMs + kCharacter9600},
    };
    sim::WireClock wire(9600);
    for (const Case& c : cases) EXPECT_EQ(wire.arrival(c.written), c.in) << c.what;
}

TEST(WireClock, TheSpeedSetsTheCharacterTime) {
    sim::WireClock wire(2400);
    EXPECT_EQ(wire.arrival(0), 4'166'666);
    wire.setBaud(19200);
    EXPECT_EQ(wire.arrival(100 * kMs), 100 * kMs + 520'833);
}

}  // namespace
