// The office's view of the chain from the gateways' topics: which topics make a line, what a state
// says, since when a status holds, and the controllers an office looks at.
#include <gtest/gtest.h>

#include "cli/gateway/FleetView.h"

namespace {

using zorvad::cli::FleetLine;
using zorvad::cli::FleetView;
using zorvad::cli::jsonField;
using zorvad::cli::ReceivedMessage;

std::string state(const char* code, const char* text, const char* link, const char* time) {
    return std::string("{\"type\":\"watch\",\"time\":\"") + time + "\",\"address\":3,\"link\":\"" + link +
           "\",\"state\":\"" + code + "\",\"stateText\":\"" + text +
           "\",\"circuits\":{\"state\":\"x\",\"time\":\"no\"},\"model\":\"a \\\"b\\\" \\u0436\"}";
}

// The prefix must match whole levels, so "zorvadx" is refused under "zorvad". A controller's
// number runs from 1 to 16. The station keeps the prefix and may span several levels; the line is
// the last level before the number or the kind of topic.
TEST(FleetView, TopicsOfTheChainMakeLinesAndOthersAreLeftAlone) {
    struct Case {
        const char* prefix;
        const char* topic;
        const char* station;  // nullptr: not one of the chain's
        const char* line;
    } cases[] = {
        {"zorvad", "zorvad/st-1/ttyUSB0/status", "zorvad/st-1", "ttyUSB0"},
        {"zorvad", "zorvad/st-1/ttyUSB0/16/state", "zorvad/st-1", "ttyUSB0"},
        {"zorvad", "zorvad/region/st-1/COM5/events", "zorvad/region/st-1", "COM5"},
        {"zorvad/st-1", "zorvad/st-1/tty/stats", "zorvad/st-1", "tty"},
        {"zorvad", "zorvad/st-1/tty/17/state", nullptr, nullptr},
        {"zorvad", "zorvad/st-1/tty/0/state", nullptr, nullptr},
        {"zorvad", "zorvad/st-1/tty/x/state", nullptr, nullptr},
        {"zorvad", "zorvad/st-1/tty/other", nullptr, nullptr},
        {"zorvad", "zorvadx/st-1/tty/status", nullptr, nullptr},
        {"zorvad", "zorvad/status", nullptr, nullptr},
        {"zorvad", "other/st-1/tty/status", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        FleetView view(c.prefix);
        // A status topic carries a bare word and the rest get JSON. The events and stats rows get
        // a state object too, and still make a line.
        const std::string payload = std::string(c.topic).ends_with("status") ? "online" : state("1", "Г", "есть", "t");
        const FleetLine* line = view.take({c.topic, payload, true}, "now", false);
        if (c.station == nullptr) {
            // A refused topic must also leave no empty line behind, which would show up in the
            // office's table.
            EXPECT_EQ(line, nullptr) << c.topic;
            EXPECT_TRUE(view.lines().empty()) << c.topic;
            continue;
        }
        ASSERT_NE(line, nullptr) << c.topic;
        EXPECT_EQ(line->station, c.station) << c.topic;
        EXPECT_EQ(line->line, c.line) << c.topic;
    }
}

// Values come back as unescaped text, numbers included. A missing field, a cut-off object and text
// that is not JSON all give the empty string.
TEST(FleetView, FieldsAreTheTopLevelOnesWhateverTheStringsHold) {
    const std::string object = state("6", "Авария", "есть", "2027-01-04T05:00:00.000Z");
    EXPECT_EQ(jsonField(object, "state"), "6");
    EXPECT_EQ(jsonField(object, "time"), "2027-01-04T05:00:00.000Z");  // not the circuits' one
    EXPECT_EQ(jsonField(object, "address"), "3");
    EXPECT_EQ(jsonField(object, "model"), "a \"b\" ж");
    EXPECT_EQ(jsonField(object, "missing"), "");
    // The first value ends in an escaped backslash, so the quote after it does close the string.
    // Taking that quote as escaped would swallow `state`.
    EXPECT_EQ(jsonField("{\"k\":\"ends \\\\\",\"state\":\"2\"}", "state"), "2");
    EXPECT_EQ(jsonField("{\"state\":", "state"), "");
    EXPECT_EQ(jsonField("not json", "state"), "");
}

TEST(FleetView, SinceIsWhenAChangeWasSeenElseTheNewestMessage) {
    FleetView view("zorvad");
    const char* base = "zorvad/st/tty";
    view.take({std::string(base) + "/status", "online", true}, "09:00", false);
    view.take({std::string(base) + "/3/state", state("3", "Пуск", "есть", "08:10"), true}, "09:00", false);
    view.take({std::string(base) + "/4/state", state("6", "Авария", "есть", "08:20"), true}, "09:00", false);
    view.take({std::string(base) + "/5/state", state("", "Нет связи", "нет", "08:30"), true}, "09:00", false);
    view.take({std::string(base) + "/6/state", state("1", "Готовность", "есть", "08:05"), true}, "09:00", false);
    // The reference is into the view's own container, so the later `take` calls show through it
    // without another lookup.
    const FleetLine& line = view.lines().begin()->second;
    EXPECT_FALSE(line.sinceExact());
    // No change has been seen yet, so the newest time in the payloads counts: 08:30, neither the
    // last one taken (08:05) nor the arrival at 09:00.
    EXPECT_EQ(line.since(), "08:30");
    // State "3" is dispensing, "6" is a failure and a link of "нет" is without link. Controller 6,
    // in state "1", is in none of the three lists.
    ASSERT_EQ(line.dispensing().size(), 1u);
    EXPECT_EQ(line.dispensing()[0]->address, 3);
    ASSERT_EQ(line.failures().size(), 1u);
    EXPECT_EQ(line.failures()[0]->address, 4);
    ASSERT_EQ(line.withoutLink().size(), 1u);
    EXPECT_EQ(line.withoutLink()[0]->address, 5);
    EXPECT_FALSE(view.anyOffline());
    // The same status again (a reconnection's retained copy) changes nothing; offline does.
    view.take({std::string(base) + "/status", "online", false}, "09:05", true);
    EXPECT_FALSE(line.sinceExact());
    // Going from online to offline is a change the view saw itself, so the time of arrival
    // replaces the estimate of 08:30 and is exact.
    view.take({std::string(base) + "/status", "offline", false}, "09:10", true);
    EXPECT_TRUE(line.sinceExact());
    EXPECT_EQ(line.since(), "09:10");
    EXPECT_TRUE(view.anyOffline());
    const std::string table = view.table();
    EXPECT_NE(table.find("НЕ В СЕТИ"), std::string::npos) << table;
    EXPECT_NE(table.find("Линий: 1, не в сети: 1"), std::string::npos) << table;
    EXPECT_EQ(table.find("Готовность"), std::string::npos) << table;
    const std::string json = FleetView::json(line);
    // The four controllers stay counted while their line is offline.
    EXPECT_NE(json.find("\"status\":\"offline\",\"since\":\"09:10\",\"sinceExact\":true,\"controllers\":4"),
              std::string::npos)
        << json;
    // A status payload of no kind is none of the chain's.
    EXPECT_EQ(view.take({std::string(base) + "/status", "rebooting", false}, "09:11", true), nullptr);
}

}  // namespace
