// The figures of the check as the report, the JSON and the printed lines show them.
#pragma once

#include <string>
#include <vector>

#include "pc/Clock.h"

namespace zorvad::cli {

struct DelayFigures {
    std::size_t count = 0;
    double minimum = 0, median = 0, p95 = 0, maximum = 0;  // milliseconds
};

// Exact figures of the delays: the nearest-rank median and 95th percentile.
DelayFigures delayFigures(const std::vector<pc::Nanoseconds>& delays);

// "1.000" for 1000 ml.
std::string litres(int millilitres);
// "3.5" for 3.52 ms.
std::string millis(double ms);
// The four circuits named with their states, "—" when not known.
std::string circuitsText(const std::string& four);

}  // namespace zorvad::cli
