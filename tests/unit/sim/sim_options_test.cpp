// The command line of zorvad-sim: what it runs with, and each refusal naming what was wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/SimOptions.h"

namespace {

// Runs the parser on a command line given without the program name, which is put in front here as
// argv[0]. The list is taken by value, so the insertion leaves the caller's own unchanged. An
// empty result means the line was accepted, otherwise it holds the message of the refusal.
std::optional<std::string> parse(std::vector<const char*> args, sim::SimOptions& options) {
    args.insert(args.begin(), "zorvad-sim");
    return sim::parseSimOptions(static_cast<int>(args.size()), args.data(), options);
}

// Follows accepted command lines through to what is derived from them: the fields, the line model
// and the list of controllers. ASSERT_FALSE on the result means that there was no refusal.
TEST(SimOptions, WhatItRunsWith) {
    sim::SimOptions o;
    // Values come both after an equals sign and as the next argument, and the two controllers are
    // kept in the order given.
    ASSERT_FALSE(parse({"--pty=/tmp/line", "--baud", "19200", "-v", "--controller", "3:vegur30,circuits=a",
                        "--controller=4:plain,version=12.5"},
                       o));
    EXPECT_EQ(o.pty, "/tmp/line");
    EXPECT_EQ(o.baud, 19200);
    EXPECT_TRUE(o.verbose);
    ASSERT_EQ(o.controllers.size(), 2u);
    EXPECT_EQ(o.controllers[0].circuits, 'a');
    EXPECT_EQ(o.controllers[1].version, "12.5");

    // Only the device is set, so this one also stands for the defaults in the line model and
    // controller checks further down.
    sim::SimOptions d;
    ASSERT_FALSE(parse({"--device", "/dev/ttyUSB0"}, d));
    EXPECT_EQ(d.device, "/dev/ttyUSB0");
    EXPECT_EQ(d.baud, 9600);
    EXPECT_TRUE(d.controllers.empty()) << "the default line";
    EXPECT_FALSE(d.echo) << "a line that does not echo";
    sim::SimOptions e;
    ASSERT_FALSE(parse({"--echo"}, e));
    EXPECT_TRUE(e.echo);

    // The adapter: chunks and latency, or no pacing; a pty paces the master's bytes, a device not.
    sim::SimOptions a;
    ASSERT_FALSE(parse({"--chunk", "64", "--latency=2"}, a));
    const sim::LineModel chunked = sim::lineModelOf(a);
    EXPECT_EQ(chunked.chunk, 64u);
    // The option counts milliseconds and the model nanoseconds: 2 becomes 2'000'000.
    EXPECT_EQ(chunked.latencyNs, 2'000'000);
    EXPECT_TRUE(chunked.pacing);
    EXPECT_TRUE(chunked.paceInput);
    const sim::LineModel plain = sim::lineModelOf(d);
    EXPECT_EQ(plain.chunk, 1u) << "each byte as the wire brings it";
    EXPECT_FALSE(plain.paceInput) << "a device's UART has paced them";
    sim::SimOptions n;
    ASSERT_FALSE(parse({"--no-pacing"}, n));
    EXPECT_FALSE(sim::lineModelOf(n).pacing);
    // A replay: no controllers of its own, or the fallback's on every address.
    sim::SimOptions r;
    ASSERT_FALSE(parse({"--replay", "station.pcap", "--tap", "/tmp/tap"}, r));
    EXPECT_EQ(r.replay, "station.pcap");
    EXPECT_TRUE(sim::lineOf(r).empty());
    // The replay is named again because a fallback without one is refused, as the table of
    // refusals shows.
    ASSERT_FALSE(parse({"--replay", "station.pcap", "--replay-fallback=vegur302"}, r));
    const auto fallback = sim::lineOf(r);
    // One controller for each address from 1 to 16, so index 15 holds address 16.
    ASSERT_EQ(fallback.size(), 16u);
    EXPECT_EQ(fallback[15].address, 16);
    EXPECT_EQ(fallback[0].kind, sim::Kind::Vegur302);
    EXPECT_EQ(sim::lineOf(d).size(), sim::defaultLine().size());

    sim::SimOptions h;
    // The bogus option is refused when it stands alone, so its acceptance here shows that parsing
    // ends at the help option.
    ASSERT_FALSE(parse({"--help", "--bogus"}, h));
    EXPECT_TRUE(h.help) << "nothing after --help is looked at";
}

struct Refusal {
    std::vector<const char*> args;
    std::vector<const char*> names;  // each in the message
};

// Looks for pieces of each message, not its full text, so the wording around them may change. The
// value at fault is expected in « » as it was typed; for a key given twice it is the second value,
// «500» for step=10,step=500.
TEST(SimOptions, RefusalsNameTheOptionTheKeyAndTheValue) {
    const Refusal cases[] = {
        {{"--bogus"}, {"неизвестный параметр", "«--bogus»"}},
        {{"line"}, {"«line»"}},
        {{"-v=1"}, {"«-v=1»"}},
        {{"--verbose=yes"}, {"--verbose", "без значения"}},
        {{"--pty"}, {"--pty", "нужен путь"}},
        {{"--tap="}, {"--tap", "нужен путь"}},
        {{"--pty", "x", "--tap", "x"}, {"--pty", "--tap", "один и тот же путь «x»"}},
        {{"--echo=on"}, {"--echo", "без значения"}},
        {{"--device="}, {"--device", "нужно устройство"}},
        {{"--baud", "1200"}, {"--baud", "«1200»"}},
        {{"--pty", "a", "--device", "b"}, {"--pty", "--device"}},
        {{"--chunk", "0"}, {"--chunk", "«0»", "1 до 4096"}},
        {{"--chunk", "4097"}, {"--chunk", "«4097»"}},
        {{"--chunk", "-3"}, {"--chunk", "«-3»"}},
        {{"--chunk"}, {"--chunk", "нужно число байтов"}},
        {{"--latency", "256"}, {"--latency", "«256»", "1 до 255"}},
        {{"--latency", "2ms"}, {"--latency", "«2ms»"}},
        {{"--no-pacing", "--chunk", "16"}, {"--no-pacing", "--chunk", "несовместимы"}},
        {{"--controller", "1:plain", "--controller", "1:vegur30"}, {"«1:vegur30»", "адрес 1"}},
        {{"--controller", "17:plain"}, {"«17:plain»", "«17»"}},
        {{"--controller", "1:plain,circuits=Z"}, {"circuits", "«Z»"}},
        {{"--controller", "1:vegur30,params=ZZZZ"}, {"params", "«ZZZZ»"}},
        {{"--controller", "1:vegur30,version=100.0"}, {"version", "«100.0»"}},
        {{"--controller", "1:vegur30,version=9"}, {"version", "«9»"}},
        {{"--controller", "1:plain,step=10,step=500"}, {"step", "дважды", "«500»"}},
        {{"--controller", "1:plain,fault=late,fault=none"}, {"fault", "дважды", "«none»"}},
        {{"--controller", "1:plain,colour=red"}, {"«colour»"}},
        {{"--replay", "a.pcap", "--controller", "1:plain"}, {"--replay", "--controller"}},
        {{"--replay-fallback", "plain"}, {"--replay-fallback", "--replay"}},
        {{"--replay", "a.pcap", "--replay-fallback", "vegur99"}, {"--replay-fallback", "«vegur99»"}},
    };
    for (const Refusal& c : cases) {
        sim::SimOptions options;
        // The arguments joined by spaces, so that a failure shows which command line it was.
        std::string label;
        for (const char* a : c.args) label += std::string(a) + " ";
        const auto error = parse(c.args, options);
        // Must hold before the message is dereferenced below; a line wrongly accepted ends the
        // whole test, while a missing piece is reported and the loop goes on.
        ASSERT_TRUE(error.has_value()) << label;
        for (const char* name : c.names) EXPECT_NE(error->find(name), std::string::npos) << label << ": " << *error;
    }
}

}  // namespace
