// One dispenser behind a controller: the states 1..7 and the fuel it delivers on the caller's clock.
#pragma once

#include <cstdint>
#include <optional>

namespace sim {

using Nanoseconds = std::int64_t;

// A full-tank run stops by itself ("7") once this much has flowed: the nozzle's cut-off.
inline constexpr int kFullTankMl = 50000;
// The order a dispenser configured to start in state 1..4 holds (rounded down to its step).
inline constexpr int kPresetDoseMl = 10000;

class Dispenser {
public:
    Dispenser(int stepMl, int flowLpm, int state);

    // Moves the clock on to `t` (earlier times count as the last one); ends a finished run.
    void advance(Nanoseconds t);

    int state() const { return state_; }
    bool fullTankRun() const { return fullTank_; }
    int dose() const { return dose_; }
    int delivered() const;
    // Number 2 of a status reply: the dose while ready, otherwise the volume delivered so far.
    int reported() const;

    // The commands, at the time of the last advance. False: not allowed in this state.
    // `order` gives the accepted dose (rounded down to the step) or 0 when refused.
    int order(int requestedMl);  // "1"
    bool orderFullTank();        // "9"
    bool start();                // "5"
    bool stop();                 // "6"
    void reset();                // "7"
    bool setupAllowed() const;   // "3"
    // Injected: the dispenser reports a failure.
    void fail();
    // Each dose ends at nine tenths of its order (down to the step): the shortdose fault.
    void setStopsShort(bool stopsShort) { stopsShort_ = stopsShort; }

private:
    int limit() const;
    int flowedSince(Nanoseconds from, Nanoseconds to) const;
    void settle();  // folds the running stretch into deliveredBase_

    int stepMl_;
    int flowLpm_;
    int state_;
    bool fullTank_ = false;
    bool stopsShort_ = false;
    int dose_ = 0;
    int deliveredBase_ = 0;                    // delivered before the current running stretch
    std::optional<Nanoseconds> runningSince_;  // set while dispensing, once the clock is known
    std::optional<Nanoseconds> now_;
};

}  // namespace sim
