// watch and run against the in-process simulator: changes, Ctrl-C, the tick rule and --fast, the
// dispensing cycles and the controllers brought back to "Сброс (дозы нет)".
#include <string>
#include <vector>

#include "CliTest.h"
#include "MiniJson.h"

namespace clitest {
namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class WatchTest : public CliTest {
protected:
    // The requests the controllers are sent by the client with `args` in its first 10 s, when Ctrl-C
    // stops it; it must end cleanly.
    int requestsBeforeCtrlC(const std::vector<const char*>& args) {
        int requests = 0;
        simulator->setTrace(
            [&requests](sim::Simulator::TraceKind kind, sim::Nanoseconds, const std::vector<std::uint8_t>&) {
                if (kind == sim::Simulator::TraceKind::In) ++requests;
            });
        int atStop = 0;
        tm.after(10 * pc::kSecond, [&] {
            atStop = requests;
            tm.ctrlBreak();
        });
        const ClientRun run = client(args);
        EXPECT_EQ(run.exitCode, 0);
        return atStop;
    }
};

TEST_F(WatchTest, ALineForEachChangeUntilTheCount) {
    controllers({"1:plain", "2:vegur40,circuits=3"});
    tm.after(2 * pc::kSecond, [this] { simulator->injectFailure(1); });
    const ClientRun run = client({"watch", "1-3", "--count", "4", "--json"});
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<std::string> lines = run.lines();
    ASSERT_EQ(lines.size(), 4u) << run.out;
    const Json first = parseJson(lines[0]), second = parseJson(lines[1]), third = parseJson(lines[2]),
               fourth = parseJson(lines[3]);
    EXPECT_EQ(first["address"].number, 1);
    EXPECT_EQ(first["stateText"].text, "Сброс (дозы нет)");
    EXPECT_EQ(second["address"].number, 2);
    EXPECT_EQ(second["model"].text, "ВЕГУР-40");
    EXPECT_EQ(third["address"].number, 3);
    EXPECT_EQ(third["stateText"].text, "Нет связи");
    // Nothing else changes until the failure, so the fourth line is it, about two seconds in.
    EXPECT_EQ(fourth["address"].number, 1);
    EXPECT_EQ(fourth["stateText"].text, "Авария");
    EXPECT_GE(fourth["elapsed"].number, 2.0);
    EXPECT_LT(fourth["elapsed"].number, 3.0);
    EXPECT_EQ(fourth["time"].text.size(), 24u);  // 2026-12-22T05:20:59.123Z
    EXPECT_LE(first["elapsed"].number, second["elapsed"].number);
}

// The start/stop button pressed on a controller that stays in its state is a change of its own.
TEST_F(WatchTest, ACircuitAloneChangingIsAChange) {
    controllers({"2:vegur40,circuits=3"});
    tm.after(2 * pc::kSecond, [this] { simulator->setCircuits(2, '2'); });
    const ClientRun run = client({"watch", "2", "--count", "2", "--json"});
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<std::string> lines = run.lines();
    ASSERT_EQ(lines.size(), 2u) << run.out;
    const Json first = parseJson(lines[0]), second = parseJson(lines[1]);
    EXPECT_EQ(second["stateText"].text, first["stateText"].text);
    auto circuitsOf = [](const std::string& text) { return text.substr(text.find("\"circuits\"")); };
    EXPECT_NE(circuitsOf(lines[1]), circuitsOf(lines[0]));
    EXPECT_GE(second["elapsed"].number, 2.0);
}

TEST_F(WatchTest, CtrlCEndsCleanly) {
    controllers({"1:plain"});
    tm.after(3 * pc::kSecond, [this] { tm.ctrlBreak(); });
    const ClientRun run = client({"watch"});
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<std::string> lines = run.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(contains(lines[0], "Адр Связь"));
    EXPECT_TRUE(contains(lines[1], "]   1 есть  Сброс (дозы нет)")) << lines[1];
}

TEST_F(WatchTest, OneExchangeATickUnlessFast) {
    struct Case {
        int baud;
        bool fast;
        int atLeast, atMost;  // requests in 10 s
    };
    // A tick is 54.925 ms: 182 ticks in 10 s. Fast at 19200 baud: 46 characters of 10 bits and the
    // 3 ms turnaround, 27 ms an exchange; at 2400 baud the line itself needs 195.7 ms.
    const Case cases[] = {
        {9600, false, 175, 183}, {19200, false, 175, 183}, {19200, true, 340, 371},
        {2400, true, 45, 52},    {2400, false, 40, 46},  // each waits for the tick after its reply: four ticks
    };
    const char* bauds[] = {"9600", "19200", "19200", "2400", "2400"};
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        zorvad::resetSystemState();
        controllers({"1:plain"}, c.baud);
        std::vector<const char*> args = {"watch", "1", "--baud", bauds[k]};
        if (c.fast) args.push_back("--fast");
        const int atStop = requestsBeforeCtrlC(args);
        EXPECT_GE(atStop, c.atLeast) << c.baud << (c.fast ? " fast" : "");
        EXPECT_LE(atStop, c.atMost) << c.baud << (c.fast ? " fast" : "");
    }
}

TEST_F(WatchTest, FastStillGivesUpASilentControllerAtTheSeventhTick) {
    controllers({"1:plain"});
    const pc::Nanoseconds start = pc::machineTime();
    const ClientRun run = client({"send", "3", "test", "--fast"});
    const pc::Nanoseconds took = pc::machineTime() - start;
    EXPECT_EQ(run.exitCode, 10);
    EXPECT_GE(took, 6 * 54'925'000LL);
    EXPECT_LE(took, 8 * 54'925'000LL);
}

TEST_F(WatchTest, IntervalTicksSpacesTheExchanges) {
    controllers({"1:plain"});
    const int atStop = requestsBeforeCtrlC({"watch", "1", "--interval-ticks", "10"});
    EXPECT_GE(atStop, 17);
    EXPECT_LE(atStop, 20);  // the first wait may start part-way through a tick
}

class RunTest : public CliTest {
protected:
    static int count(const std::vector<Json>& lines, const std::string& type, int address) {
        int n = 0;
        for (const Json& j : lines)
            if (j["type"].text == type && j.has("address") && j["address"].number == address) ++n;
        return n;
    }
};

TEST_F(RunTest, CyclesDoseStepsFaultsAndTheSummary) {
    controllers({"1:vegur30,step=500,flow=600", "2:plain,step=10,flow=600", "4:plain,state=6,flow=600"});
    const ClientRun run = client({"run", "1-4", "--cycles", "2", "--dose", "1.", "--json"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Json> lines = run.jsonLines();
    ASSERT_FALSE(lines.empty());
    for (int address : {1, 2, 4}) EXPECT_GE(count(lines, "cycle", address), 2) << address;
    EXPECT_EQ(count(lines, "cycle", 3), 0);
    EXPECT_EQ(count(lines, "fault", 4), 1);  // its failure, once
    int summaries = 0;
    for (const Json& j : lines) {
        const std::string type = j["type"].text;
        if (type == "doseStep") {
            EXPECT_EQ(j["doseStep"].number, j["address"].number == 1 ? 500 : 10);
        }
        if (type == "cycle" && j["address"].number == 2 && j["cycle"].number == 2) {
            EXPECT_EQ(j["dose"].text, "1.000");
        }
        if (j["type"].text != "summary") continue;
        ++summaries;
        const int address = static_cast<int>(j["address"].number);
        EXPECT_EQ(j["answered"].boolean, address != 3);
        if (address == 4) {
            EXPECT_EQ(j["faults"].number, 1);
        }
        EXPECT_EQ(j["stateText"].text, address == 3 ? "Нет связи" : "Сброс (дозы нет)");
    }
    EXPECT_EQ(summaries, 4);
    for (int address : {1, 2, 4}) EXPECT_EQ(simulator->state(address), 5) << address;
}

// A dose finer than the controller's step is refused on every pass and holds the loop there, as in
// the Run mode: the refusal is a fault the run reports (once), not a silent standstill.
TEST_F(RunTest, ARefusedDoseIsAFault) {
    controllers({"1:plain,step=500,flow=1000"});
    tm.after(5 * pc::kSecond, [this] { tm.ctrlBreak(); });
    const ClientRun run = client({"run", "1", "--dose", "2", "--json"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Json> lines = run.jsonLines();
    EXPECT_EQ(count(lines, "cycle", 1), 1);  // the probe's, then the dose is refused
    EXPECT_EQ(count(lines, "fault", 1), 1) << run.out;
    for (const Json& j : lines) {
        if (j["type"].text == "fault") {
            EXPECT_EQ(j["result"].number, 2);
            EXPECT_EQ(j["text"].text, "Доза: Ошибочная команда");
        }
        if (j["type"].text == "summary") {
            EXPECT_EQ(j["faults"].number, 1);
        }
    }
}

// A controller that answers every poll with a wrong check byte is one fault, not one a pass.
TEST_F(RunTest, AnErrorAnsweredOnEveryPassIsOneFault) {
    controllers({"1:plain,fault=badcheck"});
    tm.after(5 * pc::kSecond, [this] { tm.ctrlBreak(); });
    const ClientRun run = client({"run", "1", "--json"});
    const std::vector<Json> lines = run.jsonLines();
    EXPECT_EQ(count(lines, "fault", 1), 1) << run.out;
    for (const Json& j : lines) {
        if (j["type"].text == "fault") {
            EXPECT_EQ(j["result"].number, 11);
        }
        if (j["type"].text == "summary") {
            EXPECT_EQ(j["faults"].number, 1);
        }
    }
}

TEST_F(RunTest, CtrlCBringsEveryControllerBackToNoDose) {
    controllers({"1:vegur30,flow=40", "2:plain,flow=40", "3:plain,state=4"});
    tm.after(8 * pc::kSecond, [this] { tm.ctrlBreak(); });
    const ClientRun run = client({"run"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (int address : {1, 2, 3}) EXPECT_EQ(simulator->state(address), 5) << address;
    EXPECT_TRUE(contains(run.out, "остановка: все КУ приводятся в \"Сброс (дозы нет)\"")) << run.out;
    EXPECT_TRUE(contains(run.out, "Адр Циклы Шаг дозы Ошибки Состояние")) << run.out;
    EXPECT_TRUE(contains(run.out, "  1     0    10 мл      0 Сброс (дозы нет)")) << run.out;
}

TEST_F(RunTest, ThreeCtrlCLeaveAtOnceAndSaySo) {
    controllers({"1:plain,flow=40"});
    for (int k = 0; k < 3; ++k) tm.after((8000 + 300 * k) * pc::kMillisecond, [this] { tm.ctrlBreak(); });
    const ClientRun run = client({"run", "1"});
    EXPECT_EQ(run.exitCode, 130);
    EXPECT_TRUE(contains(run.err, "не все КУ приведены")) << run.err;
}

}  // namespace
}  // namespace clitest

namespace clitest {
namespace {

// On a quiet line --count never comes; --polls and --duration end watch all the same.
TEST_F(WatchTest, PollsAndDurationEndAQuietWatch) {
    const struct {
        std::vector<const char*> args;
        pc::Nanoseconds atLeast, atMost;  // when it ends
    } cases[] = {
        // Two passes over 1 and 2: the first asks "T" of each and the plain one then "4", one a tick.
        {{"watch", "1,2", "--polls", "2"}, 5 * 54 * pc::kMillisecond, 7 * 56 * pc::kMillisecond},
        {{"watch", "1,2", "--duration", "3"}, 3 * pc::kSecond, 3 * pc::kSecond + 60 * pc::kMillisecond},
    };
    for (const auto& c : cases) {
        zorvad::resetSystemState();
        controllers({"1:plain", "2:plain"});
        const pc::Nanoseconds start = pc::machineTime();
        const ClientRun run = client(c.args);
        EXPECT_EQ(run.exitCode, 0) << c.args[2];
        EXPECT_EQ(run.lines().size(), 3u) << run.out;  // the header and a line for each
        EXPECT_GE(pc::machineTime() - start, c.atLeast) << c.args[2];
        EXPECT_LE(pc::machineTime() - start, c.atMost) << c.args[2];
    }
}

// The statistics of what watch itself sent and received, the same as the monitor gives.
TEST_F(WatchTest, StatsOfItsOwnExchanges) {
    controllers({"1:plain", "3:vegur30,fault=badcheck"});
    const ClientRun run = client({"--json", "watch", "1-3", "--polls", "3", "--stats"});
    const std::vector<std::string> lines = run.lines();
    ASSERT_FALSE(lines.empty());
    const Json stats = parseJson(lines.back());
    EXPECT_EQ(stats["type"].text, "stats");
    ASSERT_EQ(stats["addresses"].items.size(), 3u) << lines.back();
    const Json &one = stats["addresses"].items[0], &two = stats["addresses"].items[1],
               &three = stats["addresses"].items[2];
    EXPECT_EQ(one["unanswered"].number, 0);
    EXPECT_EQ(one["answered"].number, one["requests"].number);
    EXPECT_NEAR(one["delayMs"]["median"].number, 3.5, 0.6);  // the simulator's 3 ms turnaround
    EXPECT_EQ(two["answered"].number, 0);
    EXPECT_GE(two["unanswered"].number, 1);
    EXPECT_EQ(three["badFrames"]["check"].number, three["answered"].number);
    EXPECT_EQ(stats["noiseBytes"].number, 0);
}

// A line at another speed: every frame garbled, counted as bad frames and noise, and no crash.
TEST_F(WatchTest, ALineAtAnotherSpeedIsCountedAsBadFramesAndNoise) {
    controllers({"1:plain", "2:plain"}, 4800);
    const ClientRun run = client({"--json", "--baud", "9600", "watch", "1,2", "--polls", "4", "--stats"});
    EXPECT_EQ(run.exitCode, 0);
    const Json stats = parseJson(run.lines().back());
    double answered = 0, requests = 0;
    for (const Json& a : stats["addresses"].items) {
        if (a["address"].type == Json::Type::Number && a["address"].number >= 1 && a["address"].number <= 2) {
            answered += a["answered"].number;
            requests += a["requests"].number;
        }
    }
    EXPECT_GT(requests, 0);
    EXPECT_EQ(answered, 0);
}

// The reader of standard output goes away (`| head -n 2`): the same orderly end as Ctrl-C, exit 0.
TEST_F(RunTest, AReaderThatGoesAwayIsANormalEnd) {
    controllers({"1:plain,flow=40", "2:plain,flow=40"});
    writesBeforeReaderGoes = 3;
    ClientRun run = client({"run", "1,2"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (int address : {1, 2}) EXPECT_EQ(simulator->state(address), 5) << address;

    zorvad::resetSystemState();
    controllers({"1:plain", "2:plain"});
    writesBeforeReaderGoes = 2;
    run = client({"scan"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines().size(), 2u);
}

}  // namespace
}  // namespace clitest
