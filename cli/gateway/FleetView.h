// The chain as a broker holds it, built from what the gateways publish under PREFIX: each line's
// status and since when, and its controllers' states, for the office's `fleet`.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cli/gateway/BrokerSubscriber.h"

namespace zorvad::cli {

struct FleetController {
    int address = 0;
    std::string state;  // the dispenser's state character, "" without a reply
    std::string stateText;
    std::string link;  // "есть" or "нет"
    std::string time;  // the state's own, the time of its last change (UTC)
};

struct FleetLine {
    std::string station;  // the topic levels before the line's: zorvad/station-0042
    std::string line;
    std::string status;  // "online", "offline", "" not said
    // When the status began: seen while watching (exact), else the newest time in the line's messages.
    std::string statusSeen;
    std::string newest;
    std::map<int, FleetController> controllers;

    bool sinceExact() const { return !statusSeen.empty(); }
    const std::string& since() const { return sinceExact() ? statusSeen : newest; }
    // The controllers an office looks at: in failure ("6"), without a link, or dispensing ("3").
    std::vector<const FleetController*> failures() const;
    std::vector<const FleetController*> withoutLink() const;
    std::vector<const FleetController*> dispensing() const;
};

class FleetView {
public:
    // `prefix` the topics' start the view takes: "zorvad" the whole chain, "zorvad/station-0042" one station.
    explicit FleetView(std::string prefix) : prefix_(std::move(prefix)) {}

    // Takes one message that came at `now` (UTC); `live` once the retained ones are all in, when
    // a new status is a change seen as it happens. Returns the line it changed, or nullptr.
    const FleetLine* take(const ReceivedMessage& message, const std::string& now, bool live);

    // The table of stations and lines, and under each line its controllers to look at (UTF-8).
    std::string table() const;
    // One JSON object for the line, without a line end.
    static std::string json(const FleetLine& line);
    const std::map<std::pair<std::string, std::string>, FleetLine>& lines() const { return lines_; }
    // Whether a line of the chain says it is offline.
    bool anyOffline() const;

private:
    std::string prefix_;
    std::map<std::pair<std::string, std::string>, FleetLine> lines_;
};

// A top-level string or number field of a JSON object, as its text ("" when absent); the objects
// the gateways publish, read without a library.
std::string jsonField(const std::string& object, const std::string& key);

}  // namespace zorvad::cli
