/*
 * Runs the whole program through zorvadMain on a simulated PC and checks what it leaves behind:
 * exit code, screen rows, standard output, the settings file, interrupt vectors, the serial port,
 * the speaker and the mouse driver. Each test first prepares the machine and queues timed key
 * presses or probes with tm.after, then calls runProgram, which returns only when the program has
 * ended. What exists only while the menu is up must therefore be captured inside a queued
 * callback; the rest is read from the machine and the program's globals afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/Random.h"
#include "base/Settings.h"
#include "base/SettingsFile.h"
#include "base/TickCount.h"
#include "core/Entry.h"
#include "link/SerialDriver.h"
#include "link/StartupChecks.h"
#include "modes/ControllerTable.h"
#include "pc/Interrupts.h"
#include "pc/IoPorts.h"
#include "pc/MouseDriver.h"
#include "pc/Serial.h"
#include "pc/Speaker.h"
#include "pc/TestMachine.h"
#include "screen/ColourMap.h"
#include "screen/Mouse.h"
#include "tests/support/HelpSwitchText.h"
#include "tests/support/SettingsBytes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestKeys.h"
#include "tests/unit/link/ScriptedLine.h"

namespace {

using namespace zorvad;
using Bytes = std::vector<unsigned char>;
using coretest::TempDir;

using namespace testkeys;

const Bytes& kDefaultFile = testsupport::kDefaultSettingsFile;
// Serves both ways: as a valid file that a run must leave untouched, and as the exact bytes
// expected when -24 is applied over the defaults and stored.
const Bytes kCom1At2400File = testsupport::settingsFile({0, 0, 2, 0, 1, 0, 1, 0, 1, 0, 0x20, 0x03, 0, 0, 0, 0});

// The whole program on the test machine, in a fresh current directory, with a line on
// both ports unless a test takes it away.
class EntryTest : public ::testing::Test {
protected:
    // Declared first, so it is destroyed last: the directory outlives the line and the machine.
    TempDir dir;
    linktest::ScriptedLine line;
    pc::TestMachine tm;
    std::string menuRow;  // row 1 while the menu ran

    void SetUp() override {
        // The ports get the bare address of the member, so line has to live as long as anything
        // may use them. Tests for a blocked port replace this with nullptr before the run.
        pc::attachLine(pc::kCom1, &line);
        pc::attachLine(pc::kCom2, &line);
    }

    int runProgram(std::vector<const char*> args) {
        // The program name takes the argv[0] place, so tests list only the switches. The count
        // passed on is taken after this insertion and includes it.
        args.insert(args.begin(), "zorvad");
        return tm.run([&] { zorvadMain(static_cast<int>(args.size()), args.data()); }, 600 * pc::kSecond);
    }
    // Presses a key a while from now.
    void keyLater(std::uint8_t character, pc::Nanoseconds when = 2 * pc::kSecond) {
        // The time counts from this call, not from the program's start; character is copied
        // because the callback runs after this function has returned.
        tm.after(when, [this, character] { tm.key(character); });
    }
    void leaveMenuLater(pc::Nanoseconds when = 2 * pc::kSecond) {
        tm.after(when, [this] {
            // The row is saved before F10 is sent, since the program blanks it on the way out. The
            // tone is started here too, so that leaving the menu has a sounding speaker to
            // silence.
            menuRow = tm.rowText(1);
            startTone();
            tm.extendedKey(kF10);
        });
    }
    // A tone left sounding, as an interrupted beep would leave it.
    static void startTone() {
        // Timer channel 2 is set to a square wave with the divisor sent low byte first: 0x0554 is
        // 1364, and 1193182 / 1364 gives about 875 Hz.
        pc::outb(pc::kPitControl, 0xB6);
        pc::outb(pc::kPitChannel2, 0x54);
        pc::outb(pc::kPitChannel2, 0x05);
        // The two low bits open the timer's gate and connect it to the speaker; the OR keeps the
        // other bits of the port as they were.
        pc::outb(pc::kSpeakerPort, static_cast<std::uint8_t>(pc::inb(pc::kSpeakerPort) | 0x03));
    }
};

TEST_F(EntryTest, HelpSwitchPrintsTheHelpAndTouchesNothing) {
    for (const char* help : {"-?", "/h", "-H"}) {
        SCOPED_TRACE(help);
        pc::InterruptHandler tick = pc::getVector(pc::kVectorUserTick);
        // The help switch stands between others on purpose: -2 before it and -m after it must have
        // no effect, which the unchanged monochrome setting and the absent file show.
        EXPECT_EQ(runProgram({"-2", help, "-m", "-d"}), 0);
        EXPECT_EQ(tm.standardOutput(), testsupport::kHelpSwitchText);
        EXPECT_FALSE(TempDir::exists(kSettingsFileName));
        EXPECT_EQ(pc::getVector(pc::kVectorUserTick), tick);
        EXPECT_EQ(portOpen, 0);
        EXPECT_EQ(settings.monochrome, 0);
    }
}

TEST_F(EntryTest, FirstRunCreatesTheFileWithTheValuesInForce) {
    pc::InterruptHandler tick = pc::getVector(pc::kVectorUserTick);
    pc::InterruptHandler com1 = pc::getVector(pc::kVectorCom1);
    leaveMenuLater();
    EXPECT_EQ(runProgram({}), 0);
    EXPECT_NE(menuRow.find("COM1 9600"), std::string::npos);
    EXPECT_EQ(TempDir::read(kSettingsFileName), kDefaultFile);
    const std::string out = tm.standardOutput();
    // An ASSERT, because the substr calls below need the length: with fewer than three characters,
    // size() - 3 would wrap round and substr would throw. Six also keeps the two checked ends from
    // overlapping.
    ASSERT_GE(out.size(), 6u);
    EXPECT_EQ(out.substr(0, 3), "\r\n ");
    EXPECT_EQ(out.substr(out.size() - 3), "\r\n ");
    EXPECT_NE(out.find("ZORVAD"), std::string::npos);
    // Everything given back.
    EXPECT_EQ(portOpen, 0);
    EXPECT_EQ(pc::getVector(pc::kVectorUserTick), tick);
    EXPECT_EQ(pc::getVector(pc::kVectorCom1), com1);
    EXPECT_EQ(tm.rowText(1).find_first_not_of(' '), std::string::npos);
    EXPECT_FALSE(pc::speaker::sounding());
}

TEST_F(EntryTest, CommandLineOverridesLastOnlyForTheRunWhenTheFileIsValid) {
    TempDir::write(kSettingsFileName, kCom1At2400File);
    leaveMenuLater();
    EXPECT_EQ(runProgram({"-2", "-4800", "-m"}), 0);
    EXPECT_NE(menuRow.find("COM2 4800"), std::string::npos);
    EXPECT_EQ(settings.monochrome, 1);
    // The file must stay the same byte for byte, although the menu showed COM2 4800 in place of
    // its COM1 2400.
    EXPECT_EQ(TempDir::read(kSettingsFileName), kCom1At2400File);
}

TEST_F(EntryTest, CommandLineOverridesAreStoredWhenTheFileIsWritten) {
    // Three bytes that are no valid settings file, so the program falls back to its defaults and
    // writes the file anew, this time with the switch's value in it.
    TempDir::write(kSettingsFileName, {'b', 'a', 'd'});
    leaveMenuLater();
    EXPECT_EQ(runProgram({"-24"}), 0);
    EXPECT_EQ(TempDir::read(kSettingsFileName), kCom1At2400File);
}

TEST_F(EntryTest, CtrlBreakInTheMenuEndsWithOneAndWritesNothing) {
    tm.after(2 * pc::kSecond, [this] {
        startTone();
        tm.ctrlBreak();
    });
    pc::InterruptHandler tick = pc::getVector(pc::kVectorUserTick);
    pc::InterruptHandler breakVector = pc::getVector(pc::kVectorCtrlBreak);
    EXPECT_EQ(runProgram({}), 1);
    EXPECT_EQ(tm.rowText(1).substr(0, std::string("Выход из программы по Ctrl-Break").size()),
              "Выход из программы по Ctrl-Break");
    // Grey on black, the ordinary text colours, and not those of the menu.
    EXPECT_EQ(tm.textColourAt(1, 1), 7);
    EXPECT_EQ(tm.backgroundAt(1, 1), 0);
    EXPECT_FALSE(TempDir::exists(kSettingsFileName));
    EXPECT_EQ(tm.standardOutput(), "");
    EXPECT_EQ(portOpen, 0);
    EXPECT_EQ(pc::getVector(pc::kVectorUserTick), tick);
    EXPECT_EQ(pc::getVector(pc::kVectorCtrlBreak), breakVector);
    EXPECT_FALSE(pc::speaker::sounding());
    EXPECT_EQ(tm.rowText(2).find_first_not_of(' '), std::string::npos);
}

TEST_F(EntryTest, BlockedPortAndEscLeaveWithoutTheMenu) {
    pc::attachLine(pc::kCom1, nullptr);  // nothing there: the UART reads FFh
    std::string warning;
    // Two seconds in, the warning is waiting for a key, so the screen is copied before Esc removes
    // it.
    tm.after(2 * pc::kSecond, [this, &warning] {
        warning = tm.screenText();
        tm.key(kEsc);
    });
    EXPECT_EQ(runProgram({}), 0);
    EXPECT_NE(warning.find("Доступ к последовательному порту блокирован."), std::string::npos);
    EXPECT_EQ(warning.find("Программа проверки КУ ТРК"), std::string::npos);
    EXPECT_EQ(TempDir::read(kSettingsFileName), kDefaultFile);
    EXPECT_NE(tm.standardOutput().find("ZORVAD"), std::string::npos);
    EXPECT_EQ(biosMode, 0);
    EXPECT_EQ(portOpen, 0);
}

TEST_F(EntryTest, CtrlBreakBeforeItsHookIsNotTheProgramsConcern) {
    pc::attachLine(pc::kCom1, nullptr);
    // The break comes while the warning still waits; it must neither end the program nor change
    // its exit code, so Esc two seconds later still leads to 0.
    tm.after(2 * pc::kSecond, [this] { tm.ctrlBreak(); });
    keyLater(kEsc, 4 * pc::kSecond);
    EXPECT_EQ(runProgram({}), 0);
    EXPECT_NE(tm.standardOutput().find("ZORVAD"), std::string::npos);
}

TEST_F(EntryTest, UnwritableSettingsFileDoesNotStopTheExit) {
    // A directory under the file's own name makes both reading and replacing the file fail.
    std::filesystem::create_directory(kSettingsFileName);
    leaveMenuLater();
    EXPECT_EQ(runProgram({}), 0);
    EXPECT_NE(tm.standardOutput().find("ZORVAD"), std::string::npos);
    EXPECT_EQ(dir.names(), std::vector<std::string>{kSettingsFileName});  // no temporary left
    EXPECT_EQ(settingsLoaded, 0);
}

TEST_F(EntryTest, BlockedPortWithoutAnAnswerLeavesAfter999Ticks) {
    pc::attachLine(pc::kCom1, nullptr);
    pc::Nanoseconds ended = 0;
    EXPECT_EQ(runProgram({}), 0);
    ended = pc::machineTime();
    // 999 ticks are about 54.9 s.
    EXPECT_GT(ended, 54 * pc::kSecond);
    EXPECT_LT(ended, 55 * pc::kSecond + 500 * pc::kMillisecond);
    EXPECT_NE(tm.standardOutput().find("ZORVAD"), std::string::npos);
}

TEST_F(EntryTest, BlockedPortAndEnterGoOnInBiosMode) {
    pc::attachLine(pc::kCom1, nullptr);
    keyLater(kEnter);
    // Must come later than the Enter at two seconds, which only answers the warning; F10 then
    // reaches the menu.
    leaveMenuLater(4 * pc::kSecond);
    EXPECT_EQ(runProgram({"-19200"}), 0);
    EXPECT_NE(menuRow.find("Программа проверки КУ ТРК"), std::string::npos);
    EXPECT_EQ(biosMode, 1);
    EXPECT_EQ(portOpen, 0);
}

struct MouseCase {
    int buttons;
    int state;
};

TEST_F(EntryTest, MouseIsSetUpShownAndHiddenAgain) {
    for (MouseCase c : {MouseCase{2, 2}, MouseCase{3, 3}, MouseCase{1, 1}}) {
        SCOPED_TRACE(c.buttons);
        pc::mouse::DriverConfig config;
        config.buttons = c.buttons;
        tm.installMouse(config);
        bool shownInMenu = false;
        // No case expects -1, so a callback that did not run fails the check.
        int stateInMenu = -1;
        tm.after(2 * pc::kSecond, [&] {
            shownInMenu = pc::mouse::cursorShown();
            stateInMenu = mouseState;
            tm.extendedKey(kF10);
        });
        EXPECT_EQ(runProgram({}), 0);
        EXPECT_TRUE(shownInMenu);
        EXPECT_EQ(stateInMenu, c.state);
        EXPECT_FALSE(pc::mouse::cursorShown());
    }
}

TEST_F(EntryTest, SerialMouseOnThePortLineIsSwitchedOffForTheRun) {
    pc::mouse::DriverConfig config;
    config.type = pc::mouse::MouseType::Serial;
    // IRQ 4 is the line of COM1, the port the program opens by default, so mouse and program would
    // share it.
    config.irq = 4;
    tm.installMouse(config);
    bool disabledInMenu = false;
    tm.after(2 * pc::kSecond, [&] {
        disabledInMenu = pc::mouse::driverDisabled();
        menuRow = tm.rowText(1);
        tm.extendedKey(kF10);
    });
    EXPECT_EQ(runProgram({}), 0);
    EXPECT_TRUE(disabledInMenu);
    EXPECT_NE(menuRow.find("Программа проверки КУ ТРК"), std::string::npos);
    EXPECT_FALSE(pc::mouse::driverDisabled());
    EXPECT_EQ(mouseDriverDisabled, 0);
}

// Step order: the controller table draws its random values before the seed, the generator
// is seeded with the low 14 bits of the calendar time.
TEST_F(EntryTest, RandomValuesBeforeAndAfterTheSeed) {
    leaveMenuLater();
    EXPECT_EQ(runProgram({}), 0);
    // Drawn before resetRandom, while the generator is still as the run left it.
    int afterRun = nextRandom();
    resetRandom();
    // Replays the draws from the unseeded start in address order, one for each controller; another
    // order or an extra draw would shift the values.
    for (int address = 1; address <= 16; ++address)
        EXPECT_EQ(controllerTable[static_cast<std::size_t>(address)].skipCount, nextRandom() % 6) << address;
    // 1'800'000'000 & 0x3FFF is 4608. The first value after this seed equals afterRun only if the
    // run drew nothing between seeding and its end.
    seedRandom(static_cast<unsigned>(1'800'000'000 & 0x3FFF));
    EXPECT_EQ(afterRun, nextRandom());
}

}  // namespace
