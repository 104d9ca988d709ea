// The whole program on the test machine, against the controller simulator.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Entry.h"
#include "modes/ModeDispatch.h"
#include "modes/SystemReset.h"
#include "pc/Cp866.h"
#include "pc/Serial.h"
#include "pc/TestMachine.h"
#include "sim/Simulator.h"
#include "sim/SimulatorLine.h"
#include "tests/support/HelpSwitchText.h"
#include "tests/support/ScreenText.h"
#include "tests/support/SettingsBytes.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestKeys.h"

namespace {

namespace fs = std::filesystem;
using pc::kMillisecond;
using pc::kSecond;
using pc::Nanoseconds;

using namespace testkeys;

using Bytes = std::vector<std::uint8_t>;

// Runs the whole program once per test with chosen switches, and checks what it leaves behind: the
// exit code, the screen, the standard output and the settings file. Keys and snapshots are queued
// first and take effect during runProgram(), so a Screen is filled only after that call. A test
// that needs an answering line calls attachSimulator() before the run; without it the program
// meets a blocked port.
const Bytes& defaultSettingsFile = testsupport::kDefaultSettingsFile;

using testsupport::trimmed;

// The screen's characters at one moment, kept in CP866 so that columns are cells.
struct Screen {
    // Stays empty until a snapshot step has run.
    std::vector<std::string> rows;  // rows[0] is row 1
    static Screen of(const pc::TestMachine& m) {
        Screen screen;
        for (int row = 1; row <= 25; ++row) screen.rows.push_back(testsupport::cp866Cells(m, row));
        return screen;
    }
    // UTF-8 text of `length` cells from (row, column).
    std::string at(int row, int column, int length) const {
        // If the program ended before the snapshot, this gives a readable mismatch instead of an
        // index outside the vector.
        if (rows.empty()) return "<no snapshot>";
        return pc::cp866ToUtf8(rows[static_cast<std::size_t>(row - 1)].substr(static_cast<std::size_t>(column - 1),
                                                                              static_cast<std::size_t>(length)));
    }
    std::string row(int r) const { return trimmed(at(r, 1, 80)); }
};

// A run of the program in a fresh current directory, with the simulator on the line.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { zorvad::resetSystemState(); }
    // Both ports are released here, before the members that own the line object are destroyed.
    void TearDown() override {
        pc::attachLine(pc::kCom1, nullptr);
        pc::attachLine(pc::kCom2, nullptr);
    }

    void attachSimulator(int com) {
        simulator = std::make_unique<sim::Simulator>();
        // The line keeps using the simulator, so it is declared after it in the fixture and is
        // destroyed first.
        line = std::make_unique<sim::SimulatorLine>(*simulator);
        pc::attachLine(com, line.get());
    }

    // Script steps, each some virtual time after the one before.
    void then(std::function<void()> step, Nanoseconds delay = 500 * kMillisecond) {
        // Times are absolute on the machine's clock: with the default delay the steps come at 500
        // ms, 1 s, 1.5 s and so on.
        time += delay;
        m.at(time, std::move(step));
    }
    void snapshot(Screen& screen) {
        // `screen` is held by reference and must outlive runProgram().
        then([this, &screen] { screen = Screen::of(m); });
    }

    int runProgram(std::vector<std::string> arguments) {
        // The program name goes in before any pointer is taken, because inserting into the vector
        // moves its strings.
        arguments.insert(arguments.begin(), "zorvad");
        std::vector<const char*> argv;
        for (const std::string& a : arguments) argv.push_back(a.c_str());
        argv.push_back(nullptr);
        // The count leaves out the closing null: {"-d"} gives 2 arguments and 3 pointers. The
        // limit of 30 virtual minutes is far beyond what these scripts need.
        return m.run([&] { zorvad::zorvadMain(static_cast<int>(arguments.size()), argv.data()); }, 30 * 60 * kSecond);
    }

    // The name is relative, so it is looked up in the temporary directory that `directory` made
    // current.
    static bool settingsFileExists() { return fs::exists("zorvad.cfg"); }
    static Bytes settingsFile() { return coretest::TempDir::read("zorvad.cfg"); }
    static void writeSettingsFile(const Bytes& bytes) { coretest::TempDir::write("zorvad.cfg", bytes); }

    // The closing line: a blank start, some words, a blank end.
    void expectClosingLine() {
        const std::string& out = m.standardOutput();
        // Six characters are the two fixed ends of three each; anything shorter would let them
        // overlap and make the length below wrap round.
        ASSERT_GE(out.size(), 6u) << out;
        EXPECT_EQ(out.substr(0, 3), "\r\n ");
        EXPECT_EQ(out.substr(out.size() - 3), "\r\n ");
        EXPECT_NE(trimmed(out.substr(3, out.size() - 6)), "");
    }

    coretest::TempDir directory;  // a fresh current directory, also when builds run the tests side by side
    pc::TestMachine m;
    std::unique_ptr<sim::Simulator> simulator;
    std::unique_ptr<sim::SimulatorLine> line;
    Nanoseconds time = 0;
};

// No settings file exists at the start, so the file compared at the end was written by this run.
TEST_F(ProgramTest, StartShowsTheMenuAndF10EndsWithTheDefaultsWritten) {
    attachSimulator(pc::kCom1);
    Screen screen;
    snapshot(screen);
    then([this] { m.extendedKey(kF10); });
    ASSERT_EQ(runProgram({}), 0);

    // The 24 blanks, the 25 letters of the title and 20 more blanks fill 69 cells, so the port
    // name starts in column 70, where other tests read it.
    EXPECT_EQ(screen.row(1), std::string(24, ' ') + "Программа проверки КУ ТРК" + std::string(20, ' ') + "COM1 9600");
    EXPECT_EQ(screen.row(2), " Опрос  Прогон  Команды  Настройка  Помощь  Выход");
    EXPECT_EQ(screen.row(3), "Опрос состояния подключенных КУ ТРК, вывод доступной информации");
    expectClosingLine();
    EXPECT_EQ(settingsFile(), defaultSettingsFile);
    // The screen is left cleared.
    EXPECT_EQ(trimmed(m.rowText(1)), "");
    EXPECT_EQ(m.attribute(1, 1), 0x07);
}

// One key closes the window and is not passed on: had 'q' reached the menu too, the program would
// be over before the second snapshot.
TEST_F(ProgramTest, AboutWindowComesFirstAndItsKeyStaysThere) {
    attachSimulator(pc::kCom1);
    Screen about, menu;
    snapshot(about);
    // "q" would leave the menu; the window must take it.
    then([this] { m.key('q'); });
    snapshot(menu);
    then([this] { m.extendedKey(kF10); });
    ASSERT_EQ(runProgram({"-d"}), 0);

    EXPECT_EQ(about.at(8, 20, 37), "Программа проверки КУ ТРК серии ВЕГУР");
    EXPECT_EQ(about.row(2), "") << "the menu comes after the window";
    EXPECT_EQ(menu.row(2), " Опрос  Прогон  Команды  Настройка  Помощь  Выход");
    EXPECT_EQ(menu.row(8), "");
    expectClosingLine();
}

// Ctrl-Break is a different way out from F10: the code is 1, a message stays on the otherwise
// empty screen, and neither the settings file nor the closing line is written.
TEST_F(ProgramTest, CtrlBreakInTheMenuEndsWithCodeOneAndNoFile) {
    attachSimulator(pc::kCom1);
    Screen menu;
    snapshot(menu);
    then([this] { m.ctrlBreak(); });
    ASSERT_EQ(runProgram({}), 1);

    EXPECT_EQ(menu.row(2), " Опрос  Прогон  Команды  Настройка  Помощь  Выход");
    EXPECT_EQ(trimmed(m.rowText(1)), "Выход из программы по Ctrl-Break");
    for (int row = 2; row <= 25; ++row) EXPECT_EQ(trimmed(m.rowText(row)), "") << "row " << row;
    EXPECT_FALSE(settingsFileExists());
    EXPECT_EQ(m.standardOutput(), "");
}

// The file says COM1, 9600 and colour, and the switches contradict all three. The header must
// follow the switches while the file keeps its bytes, so a one-time override is not saved.
TEST_F(ProgramTest, CommandLineOverridesTheFileForOneRun) {
    attachSimulator(pc::kCom2);
    writeSettingsFile(defaultSettingsFile);
    Screen screen;
    // No background has this value, so a step that did not run cannot pass for black.
    int headerBackground = -1;
    then([&, this] {
        screen = Screen::of(m);
        headerBackground = m.backgroundAt(1, 1);
    });
    then([this] { m.extendedKey(kF10); });
    ASSERT_EQ(runProgram({"-2", "-4800", "-m"}), 0);

    // Eleven cells from column 70 reach the last column, so the blanks also show that nothing
    // follows the speed.
    EXPECT_EQ(screen.at(1, 70, 11), "COM2 4800  ");
    EXPECT_EQ(headerBackground, 0) << "monochrome draws the blue header on black";
    EXPECT_EQ(settingsFile(), defaultSettingsFile);
    expectClosingLine();
}

TEST_F(ProgramTest, HelpSwitchPrintsTheHelpTextOnly) {
    attachSimulator(pc::kCom1);
    ASSERT_EQ(runProgram({"-?", "-d"}), 0);
    EXPECT_EQ(m.standardOutput(), testsupport::kHelpSwitchText);
    EXPECT_FALSE(settingsFileExists());
}

// With no line attached the program stops at the warning before drawing the menu. Leaving by Esc
// is still a normal end, with code 0 and the closing line.
TEST_F(ProgramTest, AbsentLineShowsThePortBlockedScreenAndEscLeaves) {
    Screen warning;
    snapshot(warning);
    then([this] { m.key(kEsc); });
    ASSERT_EQ(runProgram({}), 0);

    EXPECT_EQ(warning.row(4), std::string(35, ' ') + "ZORVAD");
    EXPECT_EQ(warning.row(12), std::string(15, ' ') + "Доступ к последовательному порту блокирован.");
    EXPECT_EQ(warning.row(2), "") << "no menu bar";
    expectClosingLine();
    // Not read at start, so written on the way out.
    EXPECT_EQ(settingsFile(), defaultSettingsFile);
}

// F10 leaves the program straight from the viewer, although the viewer's own hint names F9 for
// returning to the menu.
TEST_F(ProgramTest, F10InTheHelpViewerEndsTheProgram) {
    attachSimulator(pc::kCom1);
    Screen help;
    then([this] { m.extendedKey(kF1); });
    snapshot(help);
    then([this] { m.extendedKey(kF10); });
    ASSERT_EQ(runProgram({}), 0);

    EXPECT_EQ(help.at(4, 3, 8), " Помощь ");
    EXPECT_EQ(help.row(3), " Для выхода в меню нажмите F9");
    expectClosingLine();
    EXPECT_EQ(trimmed(m.rowText(4)), "");
}

TEST_F(ProgramTest, DoubleClickOnExitEndsTheProgram) {
    attachSimulator(pc::kCom1);
    m.installMouse();
    Screen menu;
    snapshot(menu);
    // Column 46 of row 2 lies inside the last menu word, which takes columns 45 to 49.
    then([this] { m.click(46, 2, 2); });
    ASSERT_EQ(runProgram({}), 0);
    EXPECT_EQ(menu.row(2), " Опрос  Прогон  Команды  Настройка  Помощь  Выход");
    expectClosingLine();
}

// Enter accepts the blocked port, and the menu then shows the port and speed as usual. The capital
// 'Q' ends the program from there.
TEST_F(ProgramTest, EnterAtThePortBlockedScreenGoesOnToTheMenu) {
    Screen menu;
    then([this] { m.key(kEnter); });
    snapshot(menu);
    then([this] { m.key('Q'); });
    ASSERT_EQ(runProgram({}), 0);
    EXPECT_EQ(menu.row(2), " Опрос  Прогон  Команды  Настройка  Помощь  Выход");
    EXPECT_EQ(menu.at(1, 70, 9), "COM1 9600");
    EXPECT_EQ(menu.row(12), "") << "the warning is gone";
    expectClosingLine();
}

}  // namespace
