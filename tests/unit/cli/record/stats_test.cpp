// The statistics of a line: reply delays in bounded memory with quantiles in order and exact to
// 0.1 ms, and the rows of the table and the JSON object, the one for frames naming no address too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "cli/record/Stats.h"
#include "tests/unit/cli/ClientNames.h"
#include "tests/unit/cli/MiniJson.h"

namespace clitest {
namespace {

constexpr pc::Nanoseconds kMs = pc::kMillisecond;
constexpr pc::Nanoseconds kUs = 1000;

DelaySpread spreadOf(const std::vector<pc::Nanoseconds>& delays) {
    DelaySpread s;
    for (pc::Nanoseconds d : delays) s.add(d);
    return s;
}

// The delay of nearest rank ceil(q n) in the ascending order.
double exactQuantileMs(std::vector<pc::Nanoseconds> delays, double q) {
    std::sort(delays.begin(), delays.end());
    const auto rank = std::max<std::size_t>(1, static_cast<std::size_t>(
                                                   std::ceil(q * static_cast<double>(delays.size()))));
    return static_cast<double>(std::max<pc::Nanoseconds>(0, delays[rank - 1])) / 1e6;
}

TEST(Stats, QuantilesByNearestRankWithinMinimumAndMaximum) {
    std::vector<pc::Nanoseconds> hundred;
    for (int k = 1; k <= 100; ++k) hundred.push_back(k * kMs);
    std::vector<pc::Nanoseconds> nineteenAndOne(19, kMs);
    nineteenAndOne.push_back(10 * kMs);
    const struct {
        const char* name;
        std::vector<pc::Nanoseconds> delays;
        double min, median, p95, max;
    } cases[] = {
        // Once p95 came out above the maximum, the median a bucket's middle.
        {"one delay", {3175 * kUs}, 3.175, 3.175, 3.175, 3.175},
        {"1..100 ms", hundred, 1, 50, 95, 100},
        // Rank ceil(0.95 * 20) = 19: still the short ones.
        {"19 short, one long", nineteenAndOne, 1, 1, 1, 10},
        {"two", {2 * kMs, 4 * kMs}, 2, 2, 4, 4},
        // To the 0.1 ms below, never under the minimum.
        {"within one 0.1 ms", {2340 * kUs, 2360 * kUs, 2380 * kUs}, 2.34, 2.34, 2.34, 2.38},
        {"a tenth apart", {2340 * kUs, 2460 * kUs, 2580 * kUs}, 2.34, 2.4, 2.5, 2.58},
        // Stamps out of order make no negative delay.
        {"negative", {-5 * kMs, 1 * kMs}, 0, 0, 1, 1},
        {"zero", {0, 0, 0}, 0, 0, 0, 0},
        // Past the histogram, kept exactly.
        {"above 500 ms", {1 * kMs, 600 * kMs, 700 * kMs, 800 * kMs}, 1, 600, 800, 800},
        {"at 500 ms", {499'950 * kUs, 500 * kMs, 500'050 * kUs}, 499.95, 500, 500.05, 500.05},
    };
    for (const auto& c : cases) {
        const DelaySpread s = spreadOf(c.delays);
        EXPECT_EQ(s.count(), static_cast<long long>(c.delays.size())) << c.name;
        EXPECT_NEAR(s.minimumMs(), c.min, 1e-9) << c.name;
        EXPECT_NEAR(s.quantileMs(0.5), c.median, 1e-9) << c.name;
        EXPECT_NEAR(s.quantileMs(0.95), c.p95, 1e-9) << c.name;
        EXPECT_NEAR(s.maximumMs(), c.max, 1e-9) << c.name;
    }
    EXPECT_EQ(DelaySpread().quantileMs(0.5), 0);
}

// Many delays of any spread: always in order, each quantile at most 0.1 ms below the exact one.
TEST(Stats, QuantilesInOrderAndExactToATenthWhateverTheSpread) {
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int run = 0; run < 40; ++run) {
        std::vector<pc::Nanoseconds> delays;
        const int n = 1 + static_cast<int>(next() % 3000);
        const pc::Nanoseconds spread = (run % 4 == 0 ? 700 : run % 4 == 1 ? 5 : 390) * kMs;
        for (int k = 0; k < n; ++k)
            delays.push_back(static_cast<pc::Nanoseconds>(next() % static_cast<std::uint32_t>(spread)) -
                             (run % 7 == 0 ? kMs : 0));
        const DelaySpread s = spreadOf(delays);
        const double median = s.quantileMs(0.5), p95 = s.quantileMs(0.95);
        EXPECT_LE(s.minimumMs(), median) << run;
        EXPECT_LE(median, p95) << run;
        EXPECT_LE(p95, s.maximumMs()) << run;
        for (double q : {0.5, 0.95, 0.0, 1.0}) {
            const double exact = exactQuantileMs(delays, q);
            EXPECT_LE(s.quantileMs(q), exact + 1e-9) << run << " q " << q;
            EXPECT_GT(s.quantileMs(q), exact - 0.1) << run << " q " << q;
        }
    }
}

MonitorEvent exchange(int address, pc::Nanoseconds delay, bool otherCommand = false) {
    MonitorEvent e;
    e.type = EventType::Exchange;
    e.address = address;
    e.request.last = 10 * kMs;
    e.reply.first = 10 * kMs + delay;
    e.otherCommand = otherCommand;
    return e;
}

MonitorEvent of(EventType type, int address, FrameFault fault = FrameFault::None, std::size_t bytes = 0) {
    MonitorEvent e;
    e.type = type;
    e.address = address;
    e.fault = fault;
    e.bytes.assign(bytes, 0x55);
    return e;
}

TEST(Stats, RowsOfEachAddressAndOfFramesNamingNone) {
    zorvad::cli::Stats stats;
    for (const MonitorEvent& e :
         {exchange(1, 3 * kMs), exchange(1, 5 * kMs, true), of(EventType::Unanswered, 1),
          of(EventType::BadFrame, 1, FrameFault::Check, 23), of(EventType::BadFrame, 16, FrameFault::CutShort, 12),
          of(EventType::BadFrame, -1, FrameFault::Framing, 23), of(EventType::BadFrame, -1, FrameFault::CutShort, 3),
          of(EventType::Unanswered, 16), of(EventType::Noise, -1, FrameFault::None, 7),
          of(EventType::Noise, 2, FrameFault::None, 2)})
        stats.event(e);
    stats.setDroppedBytes(4);

    const auto& one = stats.of(1);
    EXPECT_EQ(one.requests, 3);
    EXPECT_EQ(one.answered, 2);
    EXPECT_EQ(one.unanswered, 1);
    EXPECT_EQ(one.check, 1);
    EXPECT_EQ(one.otherCommand, 1);
    EXPECT_EQ(stats.of(16).cutShort, 1);
    EXPECT_EQ(stats.of(16).requests, 1);
    EXPECT_EQ(stats.of(-1).framing, 1);
    EXPECT_EQ(stats.of(-1).cutShort, 1);
    EXPECT_EQ(stats.of(-1).requests, 0);
    EXPECT_EQ(stats.noiseBytes(), 9);
    // Noise names no address of its own: no row for 2.
    EXPECT_EQ(stats.of(2).requests + stats.of(2).framing, 0);

    const std::string table = stats.table();
    EXPECT_NE(table.find("\n  1       3      2    1           0  1     0      1               3.0  3.0  5.0   5.0\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("\n 16       1      0    1           0  0     1      0\n"), std::string::npos) << table;
    EXPECT_NE(table.find("\n  ?       0      0    0           1  0     1      0\n"), std::string::npos) << table;
    EXPECT_EQ(table.find("\n  2 "), std::string::npos) << table;
    EXPECT_NE(table.find("Шум: 9 байт, потеряно при приёме: 4 байт\n"), std::string::npos) << table;

    const Json json = parseJson(stats.json());
    EXPECT_EQ(json["type"].text, "stats");
    const auto& rows = json["addresses"].items;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["address"].number, 1);
    EXPECT_EQ(rows[0]["delayMs"]["median"].number, 3);
    EXPECT_EQ(rows[0]["delayMs"]["p95"].number, 5);
    EXPECT_EQ(rows[0]["delayMs"]["max"].number, 5);
    EXPECT_EQ(rows[0]["badFrames"]["check"].number, 1);
    EXPECT_EQ(rows[1]["address"].number, 16);
    EXPECT_EQ(rows[1]["delayMs"].type, Json::Type::Null);
    EXPECT_EQ(rows[2]["address"].type, Json::Type::Null);
    EXPECT_EQ(rows[2]["badFrames"]["framing"].number, 1);
    EXPECT_EQ(rows[2]["badFrames"]["cutShort"].number, 1);
    EXPECT_EQ(json["noiseBytes"].number, 9);
    EXPECT_EQ(json["droppedBytes"].number, 4);
}

// Figures wider than their columns, as delays of a second are, stay apart.
TEST(Stats, WideFiguresDoNotRunTogether) {
    zorvad::cli::Stats stats;
    stats.event(exchange(7, 999'900 * kUs));
    stats.event(exchange(7, 1'234'500 * kUs));
    const std::string table = stats.table();
    const std::size_t start = table.find("\n  7");
    ASSERT_NE(start, std::string::npos) << table;
    std::istringstream row(table.substr(start + 1, table.find('\n', start + 1) - start - 1));
    std::vector<std::string> fields;
    for (std::string field; row >> field;) fields.push_back(field);
    // Address, requests, answered, unanswered, the three bad-frame counts and other commands, then the
    // delays: min, median, p95, max.
    const std::vector<std::string> expected = {"7", "2", "2",     "0",     "0",      "0",
                                               "0", "0", "999.9", "999.9", "1234.5", "1234.5"};
    EXPECT_EQ(fields, expected) << table;
}

// The JSON's median and p95 never above its own maximum, as once they were by rounding.
TEST(Stats, JsonFiguresInOrder) {
    zorvad::cli::Stats stats;
    stats.event(exchange(3, 3175 * kUs));
    const Json row = parseJson(stats.json())["addresses"].items.at(0)["delayMs"];
    EXPECT_LE(row["min"].number, row["median"].number);
    EXPECT_LE(row["median"].number, row["p95"].number);
    EXPECT_LE(row["p95"].number, row["max"].number);
    EXPECT_EQ(parseJson(zorvad::cli::Stats().json())["droppedBytes"].type, Json::Type::Null);
}

}  // namespace
}  // namespace clitest
