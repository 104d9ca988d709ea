// The report's plots as inline SVG: nothing outside the file, drawn for print at a fixed size.
#pragma once

#include <string>
#include <vector>

#include "cli/report/CheckResult.h"

namespace zorvad::cli {

// A stretch of one state on a time line; `state` 0 is no link.
struct StateSpan {
    double from = 0, to = 0;  // seconds
    char state = 0;
};

// The dose over time with the states the Tests found marked as bands.
std::string dosePlotSvg(const std::vector<DoseSample>& samples);
// The reply delays' histogram, with the link's limit named.
std::string delayHistogramSvg(const std::vector<pc::Nanoseconds>& delays, double limitMs);
// The states of a run over time, one band.
std::string stateTimelineSvg(const std::vector<StateSpan>& spans, double totalSeconds);
// The colour legend of the states, as HTML.
std::string stateLegendHtml();

// Text for HTML and SVG: & < > " escaped.
std::string htmlEscaped(const std::string& utf8);

}  // namespace zorvad::cli
