// The --controller syntax: good specs and the ways a spec goes wrong.
#include <gtest/gtest.h>

#include "sim/ControllerOptions.h"

using sim::Fault;
using sim::Kind;

// Parses one spec that names each key once, so a key that ended up in the wrong field would show,
// then a spec with no keys, then a table of kinds and faults. A spec is an address, a colon, a
// kind and then key=value pairs set off by commas.
TEST(ControllerSpec, GoodSpecsSetEveryField) {
    std::string error;
    const auto c = sim::parseControllerSpec(
        "16:vegur302,step=500,flow=75,version=12.5,params=1A2b,dip=5aA53C,circuits=a,state=7,turnaround=0,"
        "fault=foreign",
        error);
    // Ends the test here if the spec was refused, since the lines below dereference the result.
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->address, 16);
    EXPECT_EQ(c->kind, Kind::Vegur302);
    EXPECT_EQ(c->stepMl, 500);
    EXPECT_EQ(c->flowLpm, 75);
    EXPECT_EQ(c->version, "12.5");
    // The case of the letters is kept as written, while dip below is turned into numbers.
    EXPECT_EQ(c->params, "1A2b");
    // Six hex digits in either case, two to a byte in order: 5aA53C gives 5A, A5 and 3C.
    EXPECT_EQ(c->dip[0], 0x5A);
    EXPECT_EQ(c->dip[1], 0xA5);
    EXPECT_EQ(c->dip[2], 0x3C);
    EXPECT_EQ(c->circuits, 'a');
    EXPECT_EQ(c->state, 7);
    EXPECT_EQ(c->turnaroundMs, 0);
    EXPECT_EQ(c->fault, Fault::Foreign);

    const auto plain = sim::parseControllerSpec("1:plain", error);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->kind, Kind::Plain);
    // Compared with a default-built config, not a literal, so the check holds when the default
    // changes.
    EXPECT_EQ(plain->stepMl, sim::ControllerConfig{}.stepMl) << "defaults stay";

    struct Kinds {
        const char* spec;
        Kind kind;
        Fault fault;
    };
    // Fault::None is expected both when the key is left out and when fault=none is written.
    const Kinds kinds[] = {{"2:plain-silent-t", Kind::PlainSilentT, Fault::None},
                           {"3:vegur30,fault=silent", Kind::Vegur30, Fault::Silent},
                           {"4:vegur34,fault=late", Kind::Vegur34, Fault::Late},
                           {"5:vegur40,fault=badcheck", Kind::Vegur40, Fault::BadCheck},
                           {"6:vegur42,fault=noise", Kind::Vegur42, Fault::Noise},
                           {"7:vegur60,fault=short", Kind::Vegur60, Fault::Short},
                           {"8:vegur301,fault=none", Kind::Vegur301, Fault::None},
                           {"9:vegur150,version=1.0", Kind::Vegur150, Fault::None}};
    for (const Kinds& k : kinds) {
        const auto parsed = sim::parseControllerSpec(k.spec, error);
        ASSERT_TRUE(parsed) << k.spec << ": " << error;
        EXPECT_EQ(parsed->kind, k.kind) << k.spec;
        EXPECT_EQ(parsed->fault, k.fault) << k.spec;
    }
}

// The ends themselves are accepted; the refusals below hold the neighbours just outside, such as
// step=0 and step=100001.
TEST(ControllerSpec, NumberKeysTakeBothEndsOfTheirRanges) {
    struct Ends {
        const char* spec;
        int stepMl, flowLpm, state, turnaroundMs;
    };
    const Ends ends[] = {{"1:plain,step=1,flow=1,state=1,turnaround=0", 1, 1, 1, 0},
                         {"1:plain,step=100000,flow=1000,state=7,turnaround=10000", 100000, 1000, 7, 10000}};
    for (const Ends& e : ends) {
        std::string error;
        const auto c = sim::parseControllerSpec(e.spec, error);
        ASSERT_TRUE(c) << e.spec << ": " << error;
        EXPECT_EQ(c->stepMl, e.stepMl) << e.spec;
        EXPECT_EQ(c->flowLpm, e.flowLpm) << e.spec;
        EXPECT_EQ(c->state, e.state) << e.spec;
        EXPECT_EQ(c->turnaroundMs, e.turnaroundMs) << e.spec;
    }
}

TEST(ControllerSpec, BadSpecsAreRefusedWithAReason) {
    // The params entry with \x01 is two literals because a hex escape takes in every hex digit
    // after it, so "\x0134" would be a single escape. Joined, the value is four characters, the
    // length that 1A2b has, so its length is not what refuses it.
    const char* bad[] = {
        "",
        "plain",
        "0:plain",
        "17:plain",
        "-1:plain",
        "+1:plain",
        "01x:plain",
        "1:",
        "1:Plain",
        "1:vegur31",
        "1:plain,",
        "1:plain,step",
        "1:plain,step=",
        "1:plain,step=0",
        "1:plain,step=100001",
        "1:plain,step=1.5",
        "1:plain,step=99999999999999999999",
        "1:plain,flow=0",
        "1:plain,version=1",
        "1:plain,version=1.10",
        "1:plain,version=a.b",
        "1:plain,params=123",
        "1:plain,params=12345",
        ("1:plain,params=1\x01"
         "34"),
        "1:plain,dip=12345",
        "1:plain,dip=12345G",
        "1:plain,circuits=",
        "1:plain,circuits=12",
        "1:plain,state=0",
        "1:plain,state=8",
        "1:plain,turnaround=-1",
        "1:plain,turnaround=10001",
        "1:plain,fault=loud",
        "1:plain,colour=red",
        "1:plain,,step=5",
        "1:plain,version=100.0",
        "1:plain,params=ZZZZ",
        "1:plain,circuits=Z",
        "1:plain,step=10,step=500",
    };
    for (const char* spec : bad) {
        // New for each spec, so a reason left by the one before cannot pass for this one's.
        std::string error;
        EXPECT_FALSE(sim::parseControllerSpec(spec, error)) << spec;
        EXPECT_FALSE(error.empty()) << spec;
    }
}
