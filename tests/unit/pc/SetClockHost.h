// A host whose clock the test sets: a wait moves it to the deadline (`lateWake` past it, as a host
// that wakes late), events may run `ahead` of it, and nothing is shown, sounded or ended.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "pc/Clock.h"
#include "pc/Machine.h"

namespace pctest {

struct SetClockHost : pc::Backend {
    pc::Nanoseconds time = 0;
    pc::Nanoseconds ahead = 0;
    pc::Nanoseconds lateWake = 0;

    pc::Nanoseconds now() override { return time; }
    pc::Nanoseconds runAhead() override { return ahead; }
    void wait(pc::Nanoseconds deadline) override { time = std::max(time, deadline) + lateWake; }
    void present(bool) override {}
    std::int64_t calendarSeconds() override { return 0; }
    void speaker(bool, int) override {}
    void finish(int, std::string_view) override {}
};

}  // namespace pctest
