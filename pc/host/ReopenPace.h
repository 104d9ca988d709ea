// How often a serial device that cannot be opened, or was lost, is tried again.
#pragma once

#include "pc/Clock.h"

namespace pc::host {

class ReopenPace {
public:
    explicit ReopenPace(Nanoseconds interval) : interval_(interval) {}

    // True when a try is due at `now`; it is then counted as made.
    bool due(Nanoseconds now) {
        if (tried_ && now - lastTry_ < interval_) return false;
        tried(now);
        return true;
    }
    // A try made at `now`, or the device lost then: the next one waits the interval.
    void tried(Nanoseconds now) {
        tried_ = true;
        lastTry_ = now;
    }

private:
    Nanoseconds interval_;
    bool tried_ = false;
    Nanoseconds lastTry_ = 0;
};

}  // namespace pc::host
