// The Setup mode inside the whole program: what it applies shows in the header, lands in the file,
// and is read again by the next start.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Settings.h"
#include "core/Entry.h"
#include "link/SerialDriver.h"
#include "modes/ModeDispatch.h"
#include "modes/SystemReset.h"
#include "pc/Serial.h"
#include "pc/TestMachine.h"
#include "sim/Simulator.h"
#include "sim/SimulatorLine.h"
#include "tests/support/ScriptedMachine.h"
#include "tests/support/SettingsBytes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestKeys.h"

namespace {

using pc::kMillisecond;
using pc::kSecond;
using pc::Nanoseconds;
using Bytes = std::vector<unsigned char>;

using namespace testkeys;

// Drives the Setup mode by keys and checks its effect in three places: the header, the serial line
// and the settings file. Each Run resets the program's global state and attaches a simulator, its
// helpers queue steps 200 ms apart, and run() plays them. The temporary directory belongs to the
// fixture, so a file written by one Run is there for the next Run of the same test. This function
// builds the expected file, with the fields not named left at their defaults.
Bytes settingsBytes(int port, int speed, int price) {
    zorvad::Settings s;
    s.port = port;
    s.speedCode = speed;
    s.price = price;
    return testsupport::settingsFileOf(s);
}

class SetupScenarioTest : public ::testing::Test {
protected:
    // One run of the program: a fresh machine, the simulator on the ports asked for, steps 200 ms apart.
    struct Run : testsupport::ScriptedMachine {
        std::unique_ptr<sim::Simulator> simulator = std::make_unique<sim::Simulator>();
        std::unique_ptr<sim::SimulatorLine> line = std::make_unique<sim::SimulatorLine>(*simulator, true);

        explicit Run(bool simulatorOnCom2) : ScriptedMachine(200 * kMillisecond) {
            zorvad::resetSystemState();
            zorvad::resetModeDispatch();
            pc::attachLine(pc::kCom1, line.get());
            if (simulatorOnCom2) pc::attachLine(pc::kCom2, line.get());
        }
        ~Run() {
            pc::attachLine(pc::kCom1, nullptr);
            pc::attachLine(pc::kCom2, nullptr);
        }
        void read(std::string& into, int row, int column, int count) {
            then([&into, row, column, count, this] { into = m.cellsText(row, column, count); });
        }
        void enterSetup() {
            for (int i = 0; i < 3; ++i) ext(kDown);
            key(kEnter);
        }
        int run() {
            const char* argv[] = {"zorvad", nullptr};
            return m.run([&] { zorvad::zorvadMain(1, argv); }, 30 * 60 * kSecond);
        }
    };

    coretest::TempDir dir;
};

// The first run changes the speed and price, and the second one only looks. The inner blocks end
// the first Run, with its machine and line, before the second starts.
TEST_F(SetupScenarioTest, NewSpeedAndPriceShowInTheHeaderLandInTheFileAndComeBackAtTheNextStart) {
    std::string header, firstHeader;
    {
        Run r(false);
        r.read(firstHeader, 1, 70, 10);
        r.enterSetup();
        r.ext(kDown);
        r.key(kEnter);  // 4800
        // The price is the field just above the last one, so End and Up reach it from anywhere.
        r.ext(kEnd);
        r.ext(kUp);
        r.key(kEnter);  // the price
        // Clears the four characters of the default price: 800 is shown as 8.00.
        for (int i = 0; i < 4; ++i) r.key(kBackspace);
        // Typed with a comma, stored as 1234 and shown with a point by the next run.
        r.then([&r] { r.m.typeText("12,34"); });
        r.key(kEnter);
        r.ext(kF9);
        r.read(header, 1, 70, 10);
        pc::Nanoseconds characterTime = 0;
        // Asked inside the script, while the program still holds the port, rather than after it
        // has ended.
        r.then([&characterTime] { characterTime = pc::characterTimeNs(pc::kCom1); });
        r.ext(kF10);
        ASSERT_EQ(r.run(), 0);
        EXPECT_EQ(firstHeader, "COM1 9600 ");
        EXPECT_EQ(header, "COM1 4800 ");
        // One character takes 10 bit times, at 4800 baud about 2.08 ms.
        EXPECT_EQ(characterTime, 10 * kSecond / 4800) << "the line runs at the new speed";
    }
    // Port 0 is COM1 and speed code 1 is 4800.
    EXPECT_EQ(coretest::TempDir::read("zorvad.cfg"), settingsBytes(0, 1, 1234));

    std::string secondHeader, price, speed;
    {
        Run r(false);
        r.read(secondHeader, 1, 70, 10);
        r.enterSetup();
        r.read(speed, 8, 30, 7);
        r.read(price, 14, 55, 6);
        r.key(kEsc);
        r.ext(kF10);
        ASSERT_EQ(r.run(), 0);
    }
    EXPECT_EQ(secondHeader, "COM1 4800 ");
    EXPECT_EQ(speed, "  4800 ");
    EXPECT_EQ(price, "12.34 ");
    EXPECT_EQ(coretest::TempDir::read("zorvad.cfg"), settingsBytes(0, 1, 1234));
}

// The same simulator listens on both ports, so the switch finds an answering line and no warning
// interrupts the script.
TEST_F(SetupScenarioTest, ANewPortWithTheSimulatorOnItTakesTheExchanges) {
    std::string header;
    Run r(true);
    r.enterSetup();
    r.key(kEnter);  // COM2
    r.ext(kF9);
    r.read(header, 1, 70, 10);
    r.ext(kF10);
    ASSERT_EQ(r.run(), 0);
    EXPECT_EQ(header, "COM2 9600 ");
    EXPECT_EQ(coretest::TempDir::read("zorvad.cfg"), settingsBytes(1, 0, 800));
}

// After F9 the Poll mode talks on the new port at the new speed: a simulator fixed at 19200 baud on
// COM2 answers, the one on COM1 hears nothing more.
TEST_F(SetupScenarioTest, ThePollModeThenTalksOnTheNewPortAtTheNewSpeed) {
    Run r(false);
    sim::Simulator at19200(sim::defaultLine(), 19200);
    sim::SimulatorLine com2(at19200);
    // Replaces nothing from the Run, which was asked to attach COM1 only.
    pc::attachLine(pc::kCom2, &com2);
    int com1Requests = 0, com2Requests = 0, com2Replies = 0;
    bool switched = false;
    // Requests on COM1 before the switch are expected, so they are counted only once `switched` is
    // set, one step after F9.
    r.simulator->setTrace([&](sim::Simulator::TraceKind kind, pc::Nanoseconds, const std::vector<std::uint8_t>&) {
        if (switched && kind == sim::Simulator::TraceKind::In) ++com1Requests;
    });
    at19200.setTrace([&](sim::Simulator::TraceKind kind, pc::Nanoseconds, const std::vector<std::uint8_t>&) {
        if (kind == sim::Simulator::TraceKind::In) ++com2Requests;
        if (kind == sim::Simulator::TraceKind::Out) ++com2Replies;
    });
    r.enterSetup();
    r.key(kEnter);  // COM2
    r.ext(kDown);
    // Each Enter moves to the next speed, so three of them go from code 0 to code 3, the one
    // expected in the file.
    for (int i = 0; i < 3; ++i) r.key(kEnter);  // 19200
    r.ext(kF9);
    r.then([&] { switched = true; });
    // Home makes sure Poll is selected, whatever item the menu stands on after Setup.
    r.ext(kHome);
    r.key(kEnter);  // the Poll mode, item 1
    // Moves the script's clock without a step, giving the Poll mode 10 more seconds to exchange
    // requests.
    r.time += 10 * kSecond;
    std::string header;
    r.read(header, 1, 70, 10);
    r.ext(kF10);
    ASSERT_EQ(r.run(), 0);
    // `com2` is declared after `r` and destroyed before it, so the port is released here and not
    // left to the Run's destructor.
    pc::attachLine(pc::kCom2, nullptr);
    EXPECT_EQ(header, "COM2 19200");
    EXPECT_GT(com2Requests, 10);
    EXPECT_GT(com2Replies, 10);
    EXPECT_EQ(com1Requests, 0);
    EXPECT_EQ(coretest::TempDir::read("zorvad.cfg"), settingsBytes(1, 3, 800));
}

// Enter at the warning accepts the new port although nothing answers there: the header and the
// file both take COM2, and biosMode becomes 1.
TEST_F(SetupScenarioTest, ABlockedNewPortAndEnterGoesOnInBiosMode) {
    coretest::TempDir::write("zorvad.cfg", settingsBytes(0, 0, 800));
    std::string warning, header;
    Run r(false);
    r.enterSetup();
    r.key(kEnter);  // COM2, where nothing answers
    r.ext(kF9);
    // The message has 44 characters and starts in column 16.
    r.read(warning, 12, 16, 44);
    r.key(kEnter);
    r.read(header, 1, 70, 10);
    r.ext(kF10);
    ASSERT_EQ(r.run(), 0);
    EXPECT_EQ(warning, "Доступ к последовательному порту блокирован.");
    EXPECT_EQ(header, "COM2 9600 ");
    EXPECT_EQ(zorvad::biosMode, 1);
    EXPECT_EQ(coretest::TempDir::read("zorvad.cfg"), settingsBytes(1, 0, 800));
}

// Same path as the test above up to the warning, but Esc drops the change: the file must still
// name port 0.
TEST_F(SetupScenarioTest, ABlockedNewPortAndEscEndsTheProgramWithTheFileAsItWas) {
    coretest::TempDir::write("zorvad.cfg", settingsBytes(0, 0, 800));
    std::string warning;
    Run r(false);
    r.enterSetup();
    r.key(kEnter);
    r.ext(kF9);
    r.read(warning, 12, 16, 44);
    r.key(kEsc);
    ASSERT_EQ(r.run(), 0);
    EXPECT_EQ(warning, "Доступ к последовательному порту блокирован.");
    EXPECT_NE(r.m.standardOutput(), "") << "the closing line";
    EXPECT_EQ(coretest::TempDir::read("zorvad.cfg"), settingsBytes(0, 0, 800));
}

}  // namespace
