/*
 * Runs the switch parser over a table of argument lists and checks the settings, the about flag
 * and the help result that each list leaves. The settings are global, so they are reset around
 * each test and again before each row. A second test starts from values already set, to show which
 * ones a switch replaces.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/Settings.h"
#include "core/CommandLine.h"

namespace {

using namespace zorvad;

// The arguments without the program name, then the values expected after them; `help` is the
// parser's return value.
struct LineCase {
    std::vector<const char*> args;
    int port, speedCode, monochrome, about, help;
};

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override { resetSettings(); }
    void TearDown() override { resetSettings(); }
};

// The rows fix how much of a switch counts. "-19" after "-2" still selects the first port, while
// "-192" is enough for 19200. "-24" is a speed but "-25" is the second port. "-4" and "-9" alone
// change nothing. After a help switch the rest is ignored: "-2 -h -1 -m" keeps port 1 and stays in
// colour.
TEST_F(CommandLineTest, SwitchTable) {
    const LineCase cases[] = {
        {{}, 0, 0, 0, 0, 0},
        {{"-19200"}, 0, 3, 0, 0, 0},
        {{"-192"}, 0, 3, 0, 0, 0},
        {{"/1925"}, 0, 3, 0, 0, 0},
        {{"-2", "-1"}, 0, 0, 0, 0, 0},
        {{"-2", "-10"}, 0, 0, 0, 0, 0},
        {{"-2", "-19"}, 0, 0, 0, 0, 0},
        {{"-1", "-2"}, 1, 0, 0, 0, 0},
        {{"-24"}, 0, 2, 0, 0, 0},
        {{"-25"}, 1, 0, 0, 0, 0},
        {{"-4800"}, 0, 1, 0, 0, 0},
        {{"-2400", "-4"}, 0, 2, 0, 0, 0},
        {{"-4800", "-9"}, 0, 1, 0, 0, 0},
        {{"-4800", "/96"}, 0, 0, 0, 0, 0},
        {{"-M"}, 0, 0, 1, 0, 0},
        {{"/m"}, 0, 0, 1, 0, 0},
        {{"-d"}, 0, 0, 0, 1, 0},
        {{"/D"}, 0, 0, 0, 1, 0},
        {{"-2", "-4800", "-m"}, 1, 1, 1, 0, 0},
        {{"COM2", "2", "m", ""}, 0, 0, 0, 0, 0},
        {{"-", "/", "-x", "-92"}, 0, 0, 0, 0, 0},
        {{"--com1=/dev/ttyUSB0", "--com2=sim", "--sim", "-2"}, 1, 0, 0, 0, 0},
        {{"-?"}, 0, 0, 0, 0, 1},
        {{"/h"}, 0, 0, 0, 0, 1},
        {{"-H", "-2", "-m"}, 0, 0, 0, 0, 1},
        {{"-2", "-h", "-1", "-m"}, 1, 0, 0, 0, 1},
        {{"-h9600"}, 0, 0, 0, 0, 1},
    };
    for (const LineCase& c : cases) {
        resetSettings();
        // The parser expects the program name at index 0, as main() gets it.
        std::vector<const char*> argv = {"zorvad"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string trace;
        for (const char* a : c.args) trace += std::string(a) + " ";
        SCOPED_TRACE(trace);
        EXPECT_EQ(processCommandLine(static_cast<int>(argv.size()), argv.data()), c.help);
        EXPECT_EQ(settings.port, c.port);
        EXPECT_EQ(settings.speedCode, c.speedCode);
        EXPECT_EQ(settings.monochrome, c.monochrome);
        EXPECT_EQ(showAboutAtStart, c.about);
        // The other settings are never touched by the command line.
        EXPECT_EQ(settings.price, 800);
        EXPECT_EQ(settings.extensionsEnabled, 1);
    }
}

TEST_F(CommandLineTest, OverridesWhatTheFileGave) {
    settings.port = 1;
    settings.speedCode = 2;
    settings.monochrome = 1;
    const char* argv[] = {"zorvad", "-1", "-19200"};
    EXPECT_EQ(processCommandLine(3, argv), 0);
    EXPECT_EQ(settings.port, 0);
    EXPECT_EQ(settings.speedCode, 3);
    EXPECT_EQ(settings.monochrome, 1);  // there is no switch back to colour
}

}  // namespace
