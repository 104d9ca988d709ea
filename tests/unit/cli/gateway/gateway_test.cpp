// watch --mqtt against a fake broker link on virtual time: the retained states are watch's own JSON,
// an event a change, the statistics on time, the status around it all; a broker away drops the
// oldest events and counts them, and a new session gets every state again.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "cli/gateway/BrokerLink.h"
#include "cli/gateway/Spool.h"
#include "tests/unit/cli/CliTest.h"
#include "tests/unit/cli/MiniJson.h"

namespace clitest {
namespace {

constexpr long kWindow = 64;

// What the fake broker saw, and when it is there.
struct FakeBroker {
    struct Received {
        BrokerMessage message;
        pc::Nanoseconds at;
    };
    std::vector<Received> received;
    std::function<bool(pc::Nanoseconds)> up = [](pc::Nanoseconds) { return true; };
    bool acknowledges = true;  // false: nothing finishes until the end
    std::string username, password, willTopic, willPayload, clientId;
    // A message the broker will never take (larger than its largest packet).
    std::function<bool(const BrokerMessage&)> refuses = [](const BrokerMessage&) { return false; };
    bool willRetained = false;
    int qos = -1;
    long sessions = 0;
    bool connectedNow = false;
    long unfinished = 0;
    long mostUnfinished = 0;
    bool started = false, finished = false;

    std::vector<BrokerMessage> on(const std::string& topic) const {
        std::vector<BrokerMessage> found;
        for (const Received& r : received)
            if (r.message.topic == topic) found.push_back(r.message);
        return found;
    }
};

class FakeLink : public BrokerLink {
public:
    explicit FakeLink(FakeBroker& broker) : broker_(broker) {}
    void start() override { broker_.started = true; }
    bool connected() const override {
        update();
        return broker_.connectedNow;
    }
    long sessions() const override {
        update();
        return broker_.sessions;
    }
    long unfinished() const override { return broker_.unfinished; }
    Handover publish(const BrokerMessage& message) override {
        if (!connected()) return Handover::NotNow;
        if (broker_.refuses(message)) return Handover::Refused;
        broker_.received.push_back({message, pc::machineTime()});
        if (!broker_.acknowledges) broker_.mostUnfinished = std::max(broker_.mostUnfinished, ++broker_.unfinished);
        return Handover::Taken;
    }
    std::vector<std::string> takeNotes() override { return {}; }
    void awaitProgress(std::chrono::milliseconds) override { broker_.unfinished = 0; }
    void finish(std::chrono::milliseconds) override { broker_.finished = true; }

private:
    void update() const {
        const bool up = broker_.up(pc::machineTime());
        if (up && !broker_.connectedNow) ++broker_.sessions;
        broker_.connectedNow = up;
    }
    FakeBroker& broker_;
};

class GatewayTest : public CliTest {
protected:
    FakeBroker broker;
    void SetUp() override {
        CliTest::SetUp();
        brokerLink = [this](BrokerSettings& settings, std::string&) -> std::unique_ptr<BrokerLink> {
            broker.username = settings.credentials.username;
            broker.password = settings.credentials.password;
            broker.willTopic = settings.will.topic;
            broker.willPayload = settings.will.payload;
            broker.willRetained = settings.will.retain;
            broker.qos = settings.qos;
            broker.clientId = settings.clientId;
            return std::make_unique<FakeLink>(broker);
        };
    }
    std::vector<Json> eventsReceived() const {
        std::vector<Json> events;
        for (const BrokerMessage& m : broker.on("zorvad/station7/sim/events")) events.push_back(parseJson(m.payload));
        return events;
    }
};

TEST_F(GatewayTest, StatesAreWatchsJsonRetainedEventsAndStatsOnTime) {
    controllers({"1:vegur30,state=3,flow=6", "2:plain"});
    const ClientRun run = client(
        {"watch", "1-3", "--json", "--count", "40", "--mqtt", "mqtt://b", "--mqtt-stats-interval", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(broker.started && broker.finished);
    EXPECT_EQ(broker.willTopic, "zorvad/station7/sim/status");
    EXPECT_EQ(broker.willPayload, "offline");
    EXPECT_TRUE(broker.willRetained);
    EXPECT_EQ(broker.qos, 1);
    ASSERT_GE(broker.received.size(), 3u);
    EXPECT_EQ(broker.received.front().message.topic, "zorvad/station7/sim/status");
    EXPECT_EQ(broker.received.front().message.payload, "online");
    EXPECT_TRUE(broker.received.front().message.retain);
    EXPECT_EQ(broker.received.back().message.payload, "offline");
    EXPECT_TRUE(broker.received.back().message.retain);

    // Each line watch printed is the next retained state of its controller, byte for byte.
    const std::vector<std::string> lines = run.lines();
    ASSERT_EQ(lines.size(), 40u);
    for (int address = 1; address <= 3; ++address) {
        std::vector<std::string> printed;
        for (const std::string& printedLine : lines)
            if (parseJson(printedLine)["address"].number == address) printed.push_back(printedLine);
        std::vector<std::string> states;
        for (const BrokerMessage& m : broker.on("zorvad/station7/sim/" + std::to_string(address) + "/state")) {
            EXPECT_TRUE(m.retain);
            states.push_back(m.payload);
        }
        EXPECT_EQ(states, printed) << "address " << address;
    }
    // One event a change, in order, none retained; the silent address 3 is a change, not a link loss.
    const std::vector<Json> events = eventsReceived();
    ASSERT_EQ(events.size(), 40u);
    for (std::size_t k = 0; k < events.size(); ++k) {
        EXPECT_EQ(events[k]["seq"].number, static_cast<double>(k + 1));
        EXPECT_EQ(events[k]["event"].text, "change");
        EXPECT_EQ(events[k]["dose"].text, parseJson(lines[k])["dose"].text);
    }
    for (const BrokerMessage& m : broker.on("zorvad/station7/sim/events")) EXPECT_FALSE(m.retain);
    // Statistics every second of the run, with the line's counts.
    const std::vector<BrokerMessage> stats = broker.on("zorvad/station7/sim/stats");
    const double elapsed = parseJson(lines.back())["elapsed"].number;
    EXPECT_EQ(static_cast<double>(stats.size()), std::floor(elapsed)) << elapsed;
    ASSERT_FALSE(stats.empty());
    const Json last = parseJson(stats.back().payload);
    EXPECT_EQ(last["gateway"]["dropped"].number, 0);
    const Json& addresses = last["line"]["addresses"];
    ASSERT_EQ(addresses.items.size(), 3u);
    EXPECT_EQ(addresses.items[2]["address"].number, 3);
    EXPECT_EQ(addresses.items[2]["answered"].number, 0);
    EXPECT_GT(addresses.items[2]["unanswered"].number, 0);
    EXPECT_EQ(addresses.items[0]["unanswered"].number, 0);
    EXPECT_GT(addresses.items[0]["requests"].number, 10);
    // The line's statistics are those of --stats, reply delays included.
    EXPECT_EQ(addresses.items[0]["delayMs"]["min"].type, Json::Type::Number);
}

TEST_F(GatewayTest, FaultsAndLinkLossesAreTheirOwnEvents) {
    controllers({"1:plain", "2:vegur40"});
    tm.after(2 * pc::kSecond, [this] { simulator->injectFailure(1); });
    tm.after(3 * pc::kSecond, [this] { simulator->setFault(2, sim::Fault::Silent); });
    const ClientRun run = client({"watch", "1,2", "--count", "5", "--mqtt", "mqtt://b", "--mqtt-prefix", "st/12"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> kinds;
    for (const BrokerMessage& m : broker.on("st/12/sim/events")) kinds.push_back(parseJson(m.payload)["event"].text);
    // (Between the fault and the loss the silent ВЕГУР's row changes once more, as the poll drops
    // its extended data.)
    ASSERT_EQ(kinds.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(kinds.begin(), kinds.begin() + 3),
              (std::vector<std::string>{"change", "change", "fault"}));
    EXPECT_EQ(kinds.back(), "linkLost");
    EXPECT_EQ(broker.on("st/12/sim/status").size(), 2u);
}

// Every event names its run beside its seq, and its time to the millisecond: after a restart the
// seq starts again at 1, and the pair (run, seq) still tells every event of a chain apart.
TEST_F(GatewayTest, EventsCarryTheRunBesideTheirSeqAndTimesToTheMillisecond) {
    controllers({"1:vegur30,state=3,flow=6"});
    std::vector<std::string> runs;
    for (int restart = 0; restart < 2; ++restart) {
        broker.received.clear();
        const ClientRun run = client({"watch", "1", "--count", "3", "--mqtt", "mqtt://b"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<Json> events = eventsReceived();
        ASSERT_EQ(events.size(), 3u);
        for (std::size_t k = 0; k < events.size(); ++k) {
            EXPECT_EQ(events[k]["seq"].number, static_cast<double>(k + 1));
            EXPECT_EQ(events[k]["run"].text, events[0]["run"].text);
            EXPECT_EQ(events[k]["time"].text.size(), 24u) << events[k]["time"].text;  // ...T05:20:59.123Z
        }
        ASSERT_EQ(events[0]["run"].text.size(), 16u);
        EXPECT_EQ(events[0]["run"].text.find_first_not_of("0123456789abcdef"), std::string::npos);
        runs.push_back(events[0]["run"].text);
    }
    EXPECT_NE(runs[0], runs[1]);
}

// Only controllers that exist have a state: without ADDRS those that answered at least once, with
// ADDRS those asked for; one that stops answering keeps its state, with link "нет".
TEST_F(GatewayTest, StatesOnlyForControllersThatExistOrWereAskedFor) {
    const auto addressesWithStates = [this] {
        std::set<int> found;
        for (const FakeBroker::Received& r : broker.received)
            if (r.message.topic.ends_with("/state"))
                found.insert(std::stoi(r.message.topic.substr(std::string("zorvad/station7/sim/").size())));
        return found;
    };
    controllers({"2:plain", "5:vegur30"});
    tm.after(4 * pc::kSecond, [this] { simulator->setFault(5, sim::Fault::Silent); });
    ClientRun run = client({"watch", "--polls", "6", "--mqtt", "mqtt://b"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(addressesWithStates(), (std::set<int>{2, 5}));
    const std::vector<BrokerMessage> five = broker.on("zorvad/station7/sim/5/state");
    ASSERT_FALSE(five.empty());
    EXPECT_EQ(parseJson(five.back().payload)["link"].text, "нет");
    for (const Json& e : eventsReceived()) EXPECT_TRUE(e["address"].number == 2 || e["address"].number == 5);

    broker.received.clear();
    run = client({"watch", "1-3", "--polls", "2", "--mqtt", "mqtt://b"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(addressesWithStates(), (std::set<int>{1, 2, 3}));
}

TEST_F(GatewayTest, ABrokerAwayDropsTheOldestEventsCountsThemAndGetsEveryStateAgain) {
    controllers({"1:vegur30,state=3,flow=6", "2:plain,state=3,flow=6"});
    const pc::Nanoseconds away = 3 * pc::kSecond, back = 8 * pc::kSecond;
    broker.up = [=](pc::Nanoseconds t) { return t < away || t >= back; };
    const ClientRun run = client({"watch", "1,2", "--json", "--count", "250", "--mqtt", "mqtt://b", "--mqtt-queue", "4",
                                  "--mqtt-stats-interval", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const FakeBroker::Received& r : broker.received) EXPECT_FALSE(r.at >= away && r.at < back) << r.message.topic;
    // The second session starts with the status and both states, the latest ones.
    std::size_t second = 0;
    for (std::size_t k = 1; k < broker.received.size() && second == 0; ++k)
        if (broker.received[k].message.topic == "zorvad/station7/sim/status") second = k;
    ASSERT_GT(second, 0u);
    ASSERT_LT(second + 2, broker.received.size());
    EXPECT_EQ(broker.received[second].message.payload, "online");
    EXPECT_EQ(broker.received[second + 1].message.topic, "zorvad/station7/sim/1/state");
    EXPECT_EQ(broker.received[second + 2].message.topic, "zorvad/station7/sim/2/state");
    const Json state1 = parseJson(broker.received[second + 1].message.payload);
    EXPECT_GE(state1["elapsed"].number, 7.5);

    // Every event either arrived or was counted as dropped; the dropped ones are the oldest of the
    // outage, the four the queue held arrive right before the newer ones.
    std::vector<long> seqs;
    std::vector<double> made;  // when each received event was made, seconds
    for (const Json& e : eventsReceived()) {
        seqs.push_back(static_cast<long>(e["seq"].number));
        made.push_back(e["elapsed"].number);
    }
    ASSERT_TRUE(std::is_sorted(seqs.begin(), seqs.end()));
    const Json lastStats = parseJson(broker.on("zorvad/station7/sim/stats").back().payload);
    const long dropped = static_cast<long>(lastStats["gateway"]["dropped"].number);
    EXPECT_GT(dropped, 30);
    EXPECT_EQ(static_cast<long>(seqs.size()) + dropped, 250);
    long gaps = 0;
    for (std::size_t k = 1; k < seqs.size(); ++k) {
        if (seqs[k] == seqs[k - 1] + 1) continue;
        ++gaps;
        EXPECT_EQ(seqs[k] - seqs[k - 1] - 1, dropped);
        // Before the gap what went out before the outage; after it the newest of the outage.
        EXPECT_LT(made[k - 1], 3.0);
        EXPECT_GT(made[k], 7.0);
    }
    EXPECT_EQ(gaps, 1);
    // The queue's four go out the moment the broker is back, with the status and the states.
    const pc::Nanoseconds reconnected = broker.received[second].at;
    const auto kept = std::count_if(broker.received.begin(), broker.received.end(), [&](const FakeBroker::Received& r) {
        return r.at == reconnected && r.message.topic == "zorvad/station7/sim/events";
    });
    EXPECT_EQ(kept, 4);
}

// A broker whose largest packet is smaller than one controller's state: that state is skipped and
// counted, said once, and holds up neither the other controllers' states nor the events, in the
// first session or after a reconnect.
TEST_F(GatewayTest, AStateTheBrokerWillNotTakeIsSkippedCountedAndSaidOnce) {
    controllers({"1:vegur30,state=3,flow=6", "2:plain,state=3,flow=6", "3:plain"});
    broker.refuses = [](const BrokerMessage& m) { return m.topic == "zorvad/station7/sim/1/state"; };
    const pc::Nanoseconds away = 3 * pc::kSecond, back = 5 * pc::kSecond;
    broker.up = [=](pc::Nanoseconds t) { return t < away || t >= back; };
    const ClientRun run = client(
        {"watch", "1-3", "--json", "--count", "60", "--mqtt", "mqtt://b", "--mqtt-stats-interval", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(broker.on("zorvad/station7/sim/1/state").size(), 0u);
    EXPECT_GE(broker.on("zorvad/station7/sim/2/state").size(), 2u);
    EXPECT_GE(broker.on("zorvad/station7/sim/3/state").size(), 2u);
    EXPECT_EQ(broker.sessions, 2);
    const std::vector<Json> events = eventsReceived();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["seq"].number, 60);
    const std::string said = "сообщение zorvad/station7/sim/1/state (";
    const std::size_t first = run.err.find(said);
    EXPECT_NE(first, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(said, first + 1), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("больше, чем принимает брокер"), std::string::npos) << run.err;
    // Each refusal counted: the states of address 1 the gateway tried, in both sessions (while the
    // broker is away only the latest waits), never more than were made and one resent.
    const Json lastStats = parseJson(broker.on("zorvad/station7/sim/stats").back().payload);
    const std::vector<std::string> lines = run.lines();
    const long watched = static_cast<long>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return parseJson(l)["address"].number == 1;
    }));
    EXPECT_GE(lastStats["gateway"]["refused"].number, 2);
    EXPECT_LE(lastStats["gateway"]["refused"].number, static_cast<double>(watched + 1));
}

// Without a link maker: a build without the library is told which package it lacked, Windows
// that it has no gateway at all.
TEST_F(GatewayTest, ABuildWithoutTheGatewaySaysWhy) {
    controllers({"1:plain"});
    brokerLink = nullptr;
    for (bool windows : {false, true}) {
        noGatewayOnPlatform = windows;
        const ClientRun run = client({"watch", "1", "--count", "1", "--mqtt", "mqtt://b"});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err.find("libmosquitto-dev") != std::string::npos, !windows) << run.err;
        EXPECT_EQ(run.err.find("Windows") != std::string::npos, windows) << run.err;
    }
}

// The client identifier: the one given, or "zorvad-" and eight hexadecimal digits, new each start.
TEST_F(GatewayTest, TheClientIdIsTheOneGivenOrARandomOne) {
    controllers({"1:plain"});
    ASSERT_EQ(client({"watch", "1", "--count", "1", "--mqtt", "mqtt://b", "--mqtt-client-id", "pump-7"}).exitCode, 0);
    EXPECT_EQ(broker.clientId, "pump-7");
    std::set<std::string> drawn;
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(client({"watch", "1", "--count", "1", "--mqtt", "mqtt://b"}).exitCode, 0);
        const std::string& id = broker.clientId;
        ASSERT_EQ(id.size(), 15u) << id;
        EXPECT_EQ(id.rfind("zorvad-", 0), 0u) << id;
        EXPECT_EQ(id.find_first_not_of("0123456789ABCDEF", 7), std::string::npos) << id;
        drawn.insert(id);
    }
    EXPECT_EQ(drawn.size(), 3u);
}

// With --mqtt-spool the events a run could not send wait on disk: the next run sends them first,
// each with its own run and seq, and once acknowledged they are not sent a third time.
TEST_F(GatewayTest, TheSpoolSendsWhatTheLastRunCouldNot) {
#ifdef _WIN32
    GTEST_SKIP() << "the Windows build has no gateway, so no spool";
#endif
    controllers({"1:vegur30,state=3,flow=6"});
    const std::vector<const char*> spooled = {"watch", "1", "--mqtt", "mqtt://b", "--mqtt-spool", "gw.spool"};
    const auto watch = [&](const char* count) {
        std::vector<const char*> args = spooled;
        args.insert(args.end(), {"--count", count});
        return client(args);
    };
    broker.up = [](pc::Nanoseconds) { return false; };
    ClientRun run = watch("20");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(broker.received.empty());

    broker.up = [](pc::Nanoseconds) { return true; };
    broker.acknowledges = false;  // acknowledged only as the run ends
    run = watch("5");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("20 событий прошлого запуска"), std::string::npos) << run.err;
    std::vector<Json> events = eventsReceived();
    ASSERT_EQ(events.size(), 25u);
    for (std::size_t k = 0; k < events.size(); ++k) {
        const bool earlier = k < 20;
        EXPECT_EQ(events[k]["seq"].number, static_cast<double>(earlier ? k + 1 : k - 19)) << k;
        EXPECT_EQ(events[k]["run"].text == events[0]["run"].text, earlier) << k;
    }
    // The states of the run come before the older events; the status before everything.
    EXPECT_EQ(broker.received[0].message.payload, "online");
    EXPECT_EQ(broker.received[1].message.topic, "zorvad/station7/sim/1/state");

    broker.received.clear();
    broker.acknowledges = true;
    run = watch("2");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    events = eventsReceived();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["seq"].number, 1);
    EXPECT_EQ(run.err.find("прошлого запуска"), std::string::npos) << run.err;

    // One spool, one gateway.
    Spool::Opening holder = Spool::open("gw.spool", 10);
    ASSERT_TRUE(holder.spool);
    run = watch("2");
    EXPECT_EQ(run.exitCode, zorvad::cli::kExitCannotOpen);
    EXPECT_NE(run.err.find("спул gw.spool уже занят другим шлюзом"), std::string::npos) << run.err;
}

TEST_F(GatewayTest, ASlowBrokerIsGivenNoMoreThanTheWindow) {
    controllers({"1:vegur30,state=3,flow=6"});
    broker.acknowledges = false;
    const ClientRun run = client({"watch", "1", "--count", "100", "--mqtt", "mqtt://b"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(broker.mostUnfinished, kWindow);
    // At the end the rest goes out once the broker catches up, and "offline" last.
    EXPECT_EQ(broker.on("zorvad/station7/sim/events").size(), 100u);
    EXPECT_EQ(broker.received.back().message.payload, "offline");
}

TEST_F(GatewayTest, CredentialsComeFromTheEnvironmentAndProblemsEndBeforeThePoll) {
    controllers({"1:plain"});
    environment = {{"ZORVAD_MQTT_USERNAME", "gw"}, {"ZORVAD_MQTT_PASSWORD", "pw-env"}};
    ClientRun run = client({"watch", "1", "--count", "1", "--mqtt", "mqtt://b", "--mqtt-qos", "0"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(broker.username, "gw");
    EXPECT_EQ(broker.password, "pw-env");
    EXPECT_EQ(broker.qos, 0);

    struct Case {
        std::map<std::string, std::string> environment;
        std::vector<const char*> args;
        bool withLink;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {{{"ZORVAD_MQTT_PASSWORD", "pw-env"}}, {}, true, 2, "ZORVAD_MQTT_USERNAME"},
        {{}, {"--mqtt-password-file", "no-such-file"}, true, 3, "no-such-file"},
        {{}, {}, false, 2, "без шлюза MQTT"},
    };
    for (const Case& c : cases) {
        environment = c.environment;
        if (!c.withLink) brokerLink = nullptr;
        std::vector<const char*> args = {"watch", "1", "--count", "1", "--mqtt", "mqtt://b"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        run = client(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("есть"), std::string::npos) << "no poll: " << run.out;
        EXPECT_EQ(run.err.find("pw-env"), std::string::npos);
    }
}

}  // namespace
}  // namespace clitest
