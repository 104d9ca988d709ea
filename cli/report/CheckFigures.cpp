/*
 * Turns raw reply delays, doses and circuit digits into the numbers and texts that the check's
 * outputs share. delayFigures sorts a copy once and takes every figure from it in milliseconds;
 * the other functions only format.
 */
#include "cli/report/CheckFigures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "cli/Circuits.h"

namespace zorvad::cli {

namespace {


// Needs a non-empty ascending list. Of 10 delays, fraction 0.95 gives ceil(9.5) = 10, the last
// one, and 0.5 gives rank 5, index 4.
double rankMs(const std::vector<pc::Nanoseconds>& sorted, double fraction) {
    const auto count = static_cast<double>(sorted.size());
    const std::size_t rank = static_cast<std::size_t>(std::max(1.0, std::ceil(fraction * count)));
    return static_cast<double>(sorted[std::min(rank, sorted.size()) - 1]) / 1e6;
}

}  // namespace

DelayFigures delayFigures(const std::vector<pc::Nanoseconds>& delays) {
    DelayFigures figures;
    // With no delays the figures stay 0, so callers look at count before showing them.
    if (delays.empty()) return figures;
    std::vector<pc::Nanoseconds> sorted = delays;
    std::sort(sorted.begin(), sorted.end());
    figures.count = sorted.size();
    figures.minimum = static_cast<double>(sorted.front()) / 1e6;
    figures.maximum = static_cast<double>(sorted.back()) / 1e6;
    figures.median = rankMs(sorted, 0.5);
    figures.p95 = rankMs(sorted, 0.95);
    return figures;
}

std::string litres(int millilitres) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%03d", millilitres / 1000, std::abs(millilitres % 1000));
    return text;
}

std::string millis(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", ms);
    return text;
}

std::string circuitsText(const std::string& four) {
    // The default "—" is three bytes in UTF-8, so it ends here too.
    if (four.size() != kCircuits.size()) return "—";
    std::string text;
    for (std::size_t k = 0; k < kCircuits.size(); ++k) {
        if (k > 0) text += ", ";
        text += std::string(kCircuits[k].name) + " " + (four[k] == '1' ? kCircuits[k].oneText : kCircuits[k].zeroText);
    }
    return text;
}

}  // namespace zorvad::cli
