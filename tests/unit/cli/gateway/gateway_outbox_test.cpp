// The gateway's outbox by itself: what goes out in which order, what a newer message replaces,
// what a new session gets again, and what a full queue drops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/gateway/GatewayOutbox.h"

namespace {

using zorvad::cli::BrokerMessage;
using zorvad::cli::GatewayOutbox;

BrokerMessage named(const std::string& topic, const std::string& payload = "") { return {topic, payload, false}; }

// Everything in the order it goes out, the outbox emptied.
std::vector<std::string> drained(GatewayOutbox& outbox) {
    std::vector<std::string> topics;
    for (const BrokerMessage* next; (next = outbox.front()) != nullptr && topics.size() < 100; outbox.popFront())
        topics.push_back(next->topic + (next->payload.empty() ? "" : "=" + next->payload));
    return topics;
}

TEST(GatewayOutbox, StatusStatesByAddressEventsInOrderThenStats) {
    GatewayOutbox outbox(10);
    outbox.putStats(named("stats"));
    outbox.putEvent(named("e1"));
    outbox.putState(16, named("s16"));
    outbox.putState(1, named("s1"));
    outbox.putEvent(named("e2"));
    outbox.putState(9, named("s9"));
    outbox.putStatus(named("status"));
    EXPECT_EQ(drained(outbox), (std::vector<std::string>{"status", "s1", "s9", "s16", "e1", "e2", "stats"}));
    EXPECT_TRUE(outbox.empty());
}

TEST(GatewayOutbox, AddressesOutsideTheLineAreNotKept) {
    GatewayOutbox outbox(10);
    for (int address : {-1, 0, 17, 100}) outbox.putState(address, named("s" + std::to_string(address)));
    EXPECT_TRUE(outbox.empty());
    outbox.putState(16, named("s16"));
    EXPECT_EQ(drained(outbox), std::vector<std::string>{"s16"});
}

TEST(GatewayOutbox, TheLatestStateAndStatsReplaceOnesNotSent) {
    GatewayOutbox outbox(10);
    outbox.putState(3, named("s3", "old"));
    outbox.putState(3, named("s3", "new"));
    outbox.putStats(named("stats", "old"));
    outbox.putStats(named("stats", "new"));
    EXPECT_EQ(drained(outbox), (std::vector<std::string>{"s3=new", "stats=new"}));
}

// After a reconnect every known state goes again, the latest of each, in address order, and no
// address that never had one; the events waiting stay behind them.
TEST(GatewayOutbox, ANewSessionGetsEveryKnownStateAgain) {
    GatewayOutbox outbox(10);
    outbox.putState(2, named("s2", "a"));
    outbox.putState(16, named("s16", "a"));
    outbox.putState(1, named("s1", "a"));
    EXPECT_EQ(drained(outbox).size(), 3u);
    outbox.putState(2, named("s2", "b"));  // changed while the broker was away
    outbox.putEvent(named("e1"));
    outbox.resendStates();
    outbox.putStatus(named("status"));
    EXPECT_EQ(drained(outbox), (std::vector<std::string>{"status", "s1=a", "s2=b", "s16=a", "e1"}));
    outbox.resendStates();
    EXPECT_EQ(drained(outbox), (std::vector<std::string>{"s1=a", "s2=b", "s16=a"}));
    GatewayOutbox none(10);
    none.resendStates();
    EXPECT_TRUE(none.empty());
}

TEST(GatewayOutbox, AFullQueueDropsTheOldestAndCountsThem) {
    struct Case {
        std::size_t limit;
        int put;
        std::vector<std::string> kept;
        long dropped;
    } const cases[] = {
        {3, 3, {"e1", "e2", "e3"}, 0},
        {3, 4, {"e2", "e3", "e4"}, 1},
        {3, 6, {"e4", "e5", "e6"}, 3},
        {1, 2, {"e2"}, 1},
        {0, 2, {}, 2},
    };
    for (const Case& c : cases) {
        GatewayOutbox outbox(c.limit);
        for (int k = 1; k <= c.put; ++k) outbox.putEvent(named("e" + std::to_string(k)));
        EXPECT_EQ(outbox.queuedEvents(), c.kept.size()) << c.limit << " " << c.put;
        EXPECT_EQ(outbox.droppedEvents(), c.dropped) << c.limit << " " << c.put;
        EXPECT_EQ(drained(outbox), c.kept) << c.limit << " " << c.put;
    }
}

}  // namespace
