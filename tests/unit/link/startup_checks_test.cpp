/*
 * Runs the start-up checks on a simulated PC: the probe for a serial mouse on the program's port,
 * the switching off of its driver, and the question screens shown when the mouse or the port gets
 * in the way. Tests of a whole start go through runChecks, which has a scripted key answer the
 * screen. The code under test keeps its state in globals such as portOpen, biosMode and
 * mouseState, so the fixture resets them around each test, and tests that loop over cases reset
 * them again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Settings.h"
#include "base/TickCount.h"
#include "link/Commands.h"
#include "link/SerialDriver.h"
#include "link/StartupChecks.h"
#include "link/TimerHook.h"
#include "pc/MouseDriver.h"
#include "pc/Serial.h"
#include "pc/TestMachine.h"
#include "pc/TextOutput.h"
#include "pc/Video.h"
#include "screen/ColourMap.h"
#include "screen/Keyboard.h"
#include "screen/Mouse.h"
#include "tests/support/TestKeys.h"
#include "tests/unit/link/ScriptedLine.h"

namespace {

using namespace zorvad;
using pc::mouse::DriverConfig;
using pc::mouse::MouseType;

using namespace testkeys;

void resetChecks() {
    resetSettings();
    resetSerialDriver();
    resetStartupChecks();
    resetMouseState();
    resetKeyState();
    resetColourMap();
    resetTickCount();
}

class StartupChecksTest : public ::testing::Test {
protected:
    linktest::ScriptedLine line;
    pc::TestMachine tm;
    std::string screen;  // the screen while the checks wait for the answer

    void SetUp() override {
        resetChecks();
        // Both ports share one line object, so a test may change settings.port and still inspect
        // the same line.
        pc::attachLine(pc::kCom1, &line);
        pc::attachLine(pc::kCom2, &line);
    }
    void TearDown() override { resetChecks(); }

    DriverConfig mouse(MouseType type, int irq, bool refuses = false) {
        DriverConfig c;
        c.type = type;
        c.irq = irq;
        c.refusesDisable = refuses;
        return c;
    }
    // Runs the checks with the timer hooked, answering the screen (if one comes) with a key.
    int runChecks(int answer = -1, bool extended = false) {
        // With the default of -1 no key is scheduled and screen stays empty, so a question that
        // does come up has to run out by itself.
        if (answer >= 0)
            tm.after(3 * pc::kSecond, [=, this] {
                // The text is taken before the key goes in, because the answer may clear the
                // screen.
                screen = tm.screenText();
                if (extended)
                    tm.extendedKey(static_cast<std::uint8_t>(answer));
                else
                    tm.key(static_cast<std::uint8_t>(answer));
            });
        int result = -1;
        // The key must be scheduled before this call, since the script plays while the checks wait
        // inside it. The tick is hooked around the checks and unhooked again, so no hook is left
        // for a second run in the same test.
        tm.run([&] {
            hookTimer(1);
            result = startupChecks();
            hookTimer(0);
        });
        return result;
    }
    // The UTF-8 text of `row` from `column` on, as long as `expected`.
    std::string textAt(int row, int column, const std::string& expected) {
        // Columns count characters while the string holds bytes. For column 16 the loop steps over
        // 15 code points, and a Cyrillic letter takes two bytes in UTF-8, so the byte offset can
        // be larger than 15.
        std::string r = tm.rowText(row);
        std::size_t i = 0;
        for (int c = 1; c < column && i < r.size(); ++c) {
            // Steps over the lead byte; the inner loop then skips the continuation bytes, those of
            // the form 10xxxxxx.
            ++i;
            while (i < r.size() && (static_cast<unsigned char>(r[i]) & 0xC0) == 0x80) ++i;
        }
        // The length is in bytes, as expected is. A row that ends before the column gives an empty
        // string, because i stops at r.size().
        return r.substr(i, expected.size());
    }
};

// One mouse set-up and what the probe should leave behind. Ports count from 0, so 0 is COM1.
// irqClass is 0 for a serial mouse on IRQ 4, 1 for one on IRQ 3 and -1 for the rest; state becomes
// 1 once a driver is found.
struct ProbeCase {
    const char* what;
    bool driver;
    MouseType type;
    int irq;
    int port;
    int conflict;
    int irqClass;
    int state;
};

TEST_F(StartupChecksTest, ProbeFindsSerialMiceOnThePortLine) {
    // A conflict is expected just where the class equals the port: IRQ 4 gives class 0 and clashes
    // with port 0, IRQ 3 gives class 1 and clashes with port 1. The bus mouse on IRQ 4 shows that
    // the line number alone is not enough.
    const ProbeCase cases[] = {
        {"no driver", false, MouseType::Ps2, 12, 0, 0, -1, 0},
        {"PS/2", true, MouseType::Ps2, 12, 0, 0, -1, 1},
        {"bus mouse on IRQ 4", true, MouseType::Bus, 4, 0, 0, -1, 1},
        {"serial IRQ 4, COM1", true, MouseType::Serial, 4, 0, 1, 0, 1},
        {"serial IRQ 4, COM2", true, MouseType::Serial, 4, 1, 0, 0, 1},
        {"serial IRQ 3, COM1", true, MouseType::Serial, 3, 0, 0, 1, 1},
        {"serial IRQ 3, COM2", true, MouseType::Serial, 3, 1, 1, 1, 1},
        {"serial IRQ 5", true, MouseType::Serial, 5, 0, 0, -1, 1},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the class stored by the case before would answer for the next one.
        resetChecks();
        if (c.driver)
            pc::mouse::installDriver(mouse(c.type, c.irq));
        else
            pc::mouse::removeDriver();
        EXPECT_EQ(probeMouseConflict(c.port), c.conflict);
        EXPECT_EQ(mouseIrqClass, c.irqClass);
        EXPECT_EQ(mouseState, c.state);
    }
}

TEST_F(StartupChecksTest, ProbeAnswersFromTheStoredClassOnceADriverWasFound) {
    pc::mouse::installDriver(mouse(MouseType::Serial, 3));
    ASSERT_EQ(probeMouseConflict(0), 0);
    pc::mouse::removeDriver();  // a call now would find no driver and clear mouseState
    // The stored class 1 is compared with the port asked about, so port 1 conflicts and port 0
    // does not, although the driver is gone.
    EXPECT_EQ(probeMouseConflict(1), 1);
    EXPECT_EQ(probeMouseConflict(0), 0);
    EXPECT_EQ(mouseState, 1);
}

// The argument 1 switches the driver off and 0 switches it back on. The result is 0 when the state
// changed and 1 when it did not, whether there was nothing to do or the driver refused.
TEST_F(StartupChecksTest, MouseDriverOffAndOn) {
    EXPECT_EQ(setMouseDriver(1), 1);  // no mouse: nothing to do
    pc::mouse::installDriver(mouse(MouseType::Serial, 4));
    probeMouseConflict(0);
    EXPECT_EQ(setMouseDriver(0), 1);  // not switched off
    EXPECT_EQ(setMouseDriver(1), 0);
    EXPECT_TRUE(pc::mouse::driverDisabled());
    EXPECT_EQ(setMouseDriver(1), 1);
    EXPECT_EQ(setMouseDriver(0), 0);
    EXPECT_FALSE(pc::mouse::driverDisabled());
    EXPECT_EQ(mouseDriverDisabled, 0);

    resetChecks();
    // A driver that refuses must leave mouseDriverDisabled at 0, as the flag records a driver that
    // really was switched off.
    pc::mouse::installDriver(mouse(MouseType::Serial, 4, true));
    probeMouseConflict(0);
    EXPECT_EQ(setMouseDriver(1), 1);
    EXPECT_EQ(mouseDriverDisabled, 0);
}

TEST_F(StartupChecksTest, WorkingPortOpensWithoutDrawing) {
    pc::text::setPosition(5, 5);
    pc::text::write("mark");
    EXPECT_EQ(runChecks(), 0);
    EXPECT_EQ(portOpen, 1);
    EXPECT_EQ(textAt(5, 5, "mark"), "mark");
    EXPECT_EQ(mouseState, 0);
}

// No key is scripted, so the checks have to settle the conflict without an answer. The first
// releasePort closes the port and brings the driver back; the second finds nothing open and
// returns 1.
TEST_F(StartupChecksTest, SerialMouseOnThePortIsSwitchedOffSilentlyAndBackOnAtRelease) {
    tm.installMouse(mouse(MouseType::Serial, 4));
    EXPECT_EQ(runChecks(), 0);
    EXPECT_EQ(portOpen, 1);
    EXPECT_TRUE(pc::mouse::driverDisabled());
    EXPECT_EQ(mouseDriverDisabled, 1);
    EXPECT_EQ(releasePort(), 0);
    EXPECT_FALSE(pc::mouse::driverDisabled());
    EXPECT_EQ(mouseDriverDisabled, 0);
    EXPECT_EQ(releasePort(), 1);
}

TEST_F(StartupChecksTest, MouseConflictScreenEscLeavesWithThePortClosed) {
    tm.installMouse(mouse(MouseType::Serial, 4, true));
    EXPECT_EQ(runChecks(kEsc), 1);
    EXPECT_EQ(portOpen, 0);
    // No speed was ever set on the line, so Esc left before the port was opened.
    EXPECT_TRUE(line.bauds.empty());
    EXPECT_NE(screen.find("Обнаружен конфликт с драйвером мыши!"), std::string::npos);
    // Cleared afterwards in ColourMap 7 on 0.
    EXPECT_EQ(tm.rowText(8).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(tm.attribute(8, 16), 0x07);
}

TEST_F(StartupChecksTest, MouseConflictScreenEnterGoesOnAndOpensThePort) {
    tm.installMouse(mouse(MouseType::Serial, 3, true));
    // Port 1 matches the class of IRQ 3, which makes this mouse a conflict; on port 0 it would be
    // none.
    settings.port = 1;
    EXPECT_EQ(runChecks(kEnter), 0);
    EXPECT_EQ(portOpen, 1);
    EXPECT_EQ(uartBase, 0x2F8);
    // Still on the screen: the caller redraws.
    const std::string last = "     для выхода из программы нажмите Esc.";
    EXPECT_EQ(textAt(16, 16, last), last);
}

struct ScreenLine {
    int row, column;
    const char* text;
};

TEST_F(StartupChecksTest, PortBlockedScreenAndEnterGoOnThroughTheBios) {
    line.isPresent = false;
    line.device = "/dev/ttyS0";
    line.why = "Permission denied";
    int attribute = -1;
    bool cursorVisible = true;
    // Due at the same three seconds as the capture in runChecks, to read the colours and the
    // cursor while the question is still up.
    tm.after(3 * pc::kSecond, [&] {
        attribute = tm.attribute(4, 36);
        cursorVisible = pc::hardwareCursor().visible();
    });
    EXPECT_EQ(runChecks(kEnter), 0);
    const ScreenLine expected[] = {
        {4, 36, "ZORVAD"},
        {8, 16, "      Ошибка в операционной системе!"},
        {12, 16, "Доступ к последовательному порту блокирован."},
        {14, 16, "Возможно продолжение работы через прерывания ОС."},
        {16, 16, "Рекомендуется загрузить программу в другом режиме"},
        {18, 16, "или под другой ОС."},
        {20, 16, "     Для продолжения работы нажмите Enter,"},
        {22, 16, "     для выхода из программы нажмите Esc."},
        {24, 26, "/dev/ttyS0: Permission denied"},
    };
    // The screen as it stood: rows of the captured text.
    std::vector<std::string> rows;
    // Running while at <= screen.size() keeps the last row, which has no newline after it. For
    // "a\nb" the rows start at 0 and 2; then next is 3, at becomes 4 and the loop ends. 24
    // newlines thus give 25 rows.
    for (std::size_t at = 0, next; at <= screen.size(); at = next + 1) {
        next = screen.find('\n', at);
        if (next == std::string::npos) next = screen.size();
        rows.push_back(screen.substr(at, next - at));
    }
    ASSERT_EQ(rows.size(), 25u);
    for (const ScreenLine& l : expected) {
        SCOPED_TRACE(l.text);
        std::string row = rows[static_cast<std::size_t>(l.row - 1)];
        std::size_t pos = row.find(l.text);
        ASSERT_NE(pos, std::string::npos);
        // Column: code points before the text.
        int column = 1;
        // pos is a byte offset, so continuation bytes are left out of the count: 15 characters
        // before the text make column 16.
        for (std::size_t i = 0; i < pos; ++i)
            if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) ++column;
        EXPECT_EQ(column, l.column);
    }
    EXPECT_EQ(attribute, 0x1F);  // 15 on 1
    EXPECT_FALSE(cursorVisible);
    EXPECT_EQ(biosMode, 1);
    EXPECT_EQ(portOpen, 0);
    EXPECT_EQ(tm.attribute(12, 16), 0x07);
}

TEST_F(StartupChecksTest, PortBlockedScreenAnythingButEnterLeaves) {
    struct Case {
        int key;
        bool extended;
    };
    for (Case c : {Case{kEsc, false}, Case{' ', false}, Case{kF1, true}, Case{-1, false}}) {
        SCOPED_TRACE(c.key);
        resetChecks();
        line.isPresent = false;
        // Set beforehand so that the 0 expected below proves the checks cleared it.
        biosMode = 1;
        pc::Nanoseconds started = pc::machineTime();
        EXPECT_EQ(runChecks(c.key, c.extended), 1);
        EXPECT_EQ(biosMode, 0);
        EXPECT_EQ(portOpen, 1);  // left open: the shutdown closes it
        if (c.key < 0) {
            // With no key the question gives up after roughly 55 seconds and counts as a refusal,
            // with the same result as Esc.
            EXPECT_GT(pc::machineTime() - started, 54 * pc::kSecond);
            EXPECT_LT(pc::machineTime() - started, 55 * pc::kSecond + 500 * pc::kMillisecond);
        }
        EXPECT_EQ(releasePort(), 0);
    }
}

TEST_F(StartupChecksTest, PortBlockedWithoutALineShowsNoReason) {
    pc::attachLine(pc::kCom1, nullptr);
    EXPECT_EQ(runChecks(kEsc), 1);
    EXPECT_NE(screen.find("Доступ к последовательному порту блокирован."), std::string::npos);
    std::size_t row24 = 0;
    // Each pass moves just past one newline, so 23 passes end at the first byte of row 24, where
    // the device and the reason would stand.
    for (int i = 0; i < 23; ++i) row24 = screen.find('\n', row24) + 1;
    std::string row = screen.substr(row24, screen.find('\n', row24) - row24);
    EXPECT_EQ(row.find_first_not_of(' '), std::string::npos);
}

// BIOS mode hears every answering controller, whether the device was there at start or
// came only after the port-blocked screen; the host hands reply bytes over a few at a time.
TEST_F(StartupChecksTest, BiosModeHearsEveryControllerWhenTheDeviceComesLate) {
    for (bool presentAtStart : {false, true}) {
        SCOPED_TRACE(presentAtStart ? "present at start" : "came after the screen");
        resetChecks();
        pc::attachLine(pc::kCom1, nullptr);
        pc::attachLine(pc::kCom2, nullptr);
        pc::attachLine(pc::kCom1, &line);  // the replies go to COM1 alone
        line.isPresent = presentAtStart;
        line.burst = 8;
        if (presentAtStart) {
            // Reaches the state the screen's Enter leaves, biosMode 1 with the port closed, but
            // after the port was opened with the device there.
            tm.run([] {
                hookTimer(1);
                openPort();
                biosMode = 1;
                closePort();
                hookTimer(0);
            });
        } else {
            ASSERT_EQ(runChecks(kEnter), 0);
        }
        ASSERT_EQ(biosMode, 1);
        line.isPresent = true;
        std::vector<int> results;
        tm.run([&] {
            hookTimer(1);
            for (int address = 1; address <= 16; ++address) results.push_back(cmdTest(address));
            hookTimer(0);
        });
        EXPECT_EQ(results, std::vector<int>(16, 0));
    }
}

}  // namespace
