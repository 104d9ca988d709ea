// The check's fixed sequence on one controller, built on the link's command routines alone (no
// pre-check: each refusal is the controller's own status digit). Steps and pass rules: docs/check.md.
#pragma once

#include <functional>

#include "cli/report/CheckResult.h"
#include "cli/report/DelayCollector.h"

namespace zorvad::cli {

struct CheckSettings {
    int tests = 50;                 // Tests of the link step
    int doseMl = 1000;              // the order of the dose steps
    int baud = 9600;                // the line's speed: the reply delay's limit follows from it
    double measuredLitres = -1;     // what the technician read off the measuring can; below 0 none
    std::function<bool()> stopped;  // Ctrl-C: the rest is skipped, the controller reset
    std::function<void()> settle;   // lets the line's events catch up after an exchange
};

// How long a reply may be delayed and still be taken by the link: the time-out's six ticks less
// the request and the reply on the wire.
double replyDelayLimitMs(int baud);

// Runs every step on `address`; whatever happens, the controller is left in "Сброс" if it answers.
ControllerCheck checkController(int address, const CheckSettings& settings, DelayCollector& delays);

}  // namespace zorvad::cli
