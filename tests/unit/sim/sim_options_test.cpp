// The command line of zorvad-sim: what it runs with, and each refusal naming what was wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/SimOptions.h"

namespace {

std::optional<std::string> parse(std::vector<const char*> args, sim::SimOptions& options) {
    args.insert(args.begin(), "zorvad-sim");
    return sim::parseSimOptions(static_cast<int>(args.size()), args.data(), options);
}

TEST(SimOptions, WhatItRunsWith) {
    sim::SimOptions o;
    ASSERT_FALSE(parse({"--pty=/tmp/line", "--baud", "19200", "-v", "--controller", "3:vegur30,circuits=a",
                        "--controller=4:plain,version=12.5"},
                       o));
    EXPECT_EQ(o.pty, "/tmp/line");
    EXPECT_EQ(o.baud, 19200);
    EXPECT_TRUE(o.verbose);
    ASSERT_EQ(o.controllers.size(), 2u);
    EXPECT_EQ(o.controllers[0].circuits, 'a');
    EXPECT_EQ(o.controllers[1].version, "12.5");

    sim::SimOptions d;
    ASSERT_FALSE(parse({"--device", "/dev/ttyUSB0"}, d));
    EXPECT_EQ(d.device, "/dev/ttyUSB0");
    EXPECT_EQ(d.baud, 9600);
    EXPECT_TRUE(d.controllers.empty()) << "the default line";
    EXPECT_FALSE(d.echo) << "a line that does not echo";
    sim::SimOptions e;
    ASSERT_FALSE(parse({"--echo"}, e));
    EXPECT_TRUE(e.echo);

    sim::SimOptions h;
    ASSERT_FALSE(parse({"--help", "--bogus"}, h));
    EXPECT_TRUE(h.help) << "nothing after --help is looked at";
}

struct Refusal {
    std::vector<const char*> args;
    std::vector<const char*> names;  // each in the message
};

TEST(SimOptions, RefusalsNameTheOptionTheKeyAndTheValue) {
    const Refusal cases[] = {
        {{"--bogus"}, {"неизвестный параметр", "«--bogus»"}},
        {{"line"}, {"«line»"}},
        {{"-v=1"}, {"«-v=1»"}},
        {{"--verbose=yes"}, {"--verbose", "без значения"}},
        {{"--echo=on"}, {"--echo", "без значения"}},
        {{"--pty"}, {"--pty", "нужно значение"}},
        {{"--device="}, {"--device", "нужно устройство"}},
        {{"--baud", "1200"}, {"--baud", "«1200»"}},
        {{"--pty", "a", "--device", "b"}, {"--pty", "--device"}},
        {{"--controller", "1:plain", "--controller", "1:vegur30"}, {"«1:vegur30»", "адрес 1"}},
        {{"--controller", "17:plain"}, {"«17:plain»", "«17»"}},
        {{"--controller", "1:plain,circuits=Z"}, {"circuits", "«Z»"}},
        {{"--controller", "1:vegur30,params=ZZZZ"}, {"params", "«ZZZZ»"}},
        {{"--controller", "1:vegur30,version=100.0"}, {"version", "«100.0»"}},
        {{"--controller", "1:vegur30,version=9"}, {"version", "«9»"}},
        {{"--controller", "1:plain,step=10,step=500"}, {"step", "дважды", "«500»"}},
        {{"--controller", "1:plain,fault=late,fault=none"}, {"fault", "дважды", "«none»"}},
        {{"--controller", "1:plain,colour=red"}, {"«colour»"}},
    };
    for (const Refusal& c : cases) {
        sim::SimOptions options;
        std::string label;
        for (const char* a : c.args) label += std::string(a) + " ";
        const auto error = parse(c.args, options);
        ASSERT_TRUE(error.has_value()) << label;
        for (const char* name : c.names) EXPECT_NE(error->find(name), std::string::npos) << label << ": " << *error;
    }
}

}  // namespace
