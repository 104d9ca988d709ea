// The monitor's events as the lines it prints: one line of text, or one JSON object.
#pragma once

#include <string>

#include "cli/Json.h"
#include "cli/record/EventClock.h"
#include "cli/record/MonitorEvent.h"

namespace zorvad::cli {

// The event's JSON object (type, timestamps and its own fields).
JsonLine eventJson(const MonitorEvent& event, const EventClock& clock);
// The event as a line of text, with the line end (UTF-8).
std::string eventText(const MonitorEvent& event, const EventClock& clock);
// A frame's bytes as the exchange log writes them, without the marker and the line end.
std::string logHex(const Frame& frame);

}  // namespace zorvad::cli
