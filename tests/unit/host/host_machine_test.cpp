// The host machine on a pty as its terminal: lazy start, keys, Esc timing, signals, every way out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

#include "Pty.h"
#include "pc/internal/Devices.h"
#include "pc/Interrupts.h"
#include "pc/Keyboard.h"
#include "pc/Registers.h"
#include "pc/Schedule.h"
#include "pc/Terminate.h"
#include "pc/Video.h"
#include "pc/host/HostMachine.h"

namespace pc::host {
namespace {

using testing::Pty;

// Drives a HostMachine over the slave end of a pty while the test plays the terminal on the other
// end, typing keys and checking the escape sequences that come back. The host is installed as the
// machine's backend, so video memory, services and scheduled events act on shared state. Output
// goes from put through present to receive; input goes through wait and the due events into the
// keyboard buffer. A program's end appears as a Terminated exception. Tests that replace the host
// reset the machine and destroy the old host before building the next.
class HostMachineTest : public ::testing::Test {
protected:
    // Declared before host and so destroyed after it, because the host works on this object's
    // slave descriptor.
    Pty pty{true};
    // getenv gives null when TERM is unset, and a std::string must not be built from null.
    std::string savedTerm = std::getenv("TERM") ? std::getenv("TERM") : "";
    std::unique_ptr<HostMachine> host;

    HostMachineTest() {
        // Set before the host is built, so the sequences the tests look for do not depend on the
        // environment they run in.
        setenv("TERM", "xterm-256color", 1);
        pty.setSize(25, 80);
        host = std::make_unique<HostMachine>(pty.slave(), pty.slave());
        installBackend(host.get());
        resetMachine();
    }
    ~HostMachineTest() override {
        // The machine is reset while its backend still exists; tests that replace host keep the
        // same order.
        resetMachine();
        host.reset();
        setenv("TERM", savedTerm.c_str(), 1);
    }
    void put(int row, int column, char character, std::uint8_t attribute = 0x07) {
        // Two bytes a cell, character first: with 80 columns, row 12, column 40 starts at byte (12
        // * 80 + 40) * 2 = 2000.
        std::uint8_t* cell = videoMemory() + (row * kScreenColumns + column) * 2;
        cell[0] = static_cast<std::uint8_t>(character);
        cell[1] = attribute;
        detail::videoChanged();
    }
    // Sleeps to the next event or the limit, whichever is nearer, then runs what is due. The
    // condition is looked at before the clock, so one already true succeeds without a wait.
    bool runUntil(const std::function<bool()>& done, Nanoseconds limit = 2 * kSecond) {
        Nanoseconds end = host->now() + limit;
        while (!done()) {
            if (host->now() >= end) return false;
            host->wait(std::min(end, nextEventTime()));
            detail::runDueEvents();
        }
        return true;
    }
    // Function 0 waits for a key, so call this only once one is waiting. The scan code comes back
    // in the high byte and the ASCII code in the low one.
    std::uint16_t readKey() {
        Registers regs;
        regs.ah = 0x00;
        callService(kVectorKeyboard, regs);
        return regs.ax;
    }
    // Starts the terminal with something on the screen; returns what was sent.
    std::string start() {
        put(0, 0, 'Z');
        host->present(true);
        return pty.receive();
    }
    // Runs the delivery point that ends the program; its exit code, or -1.
    int exitCode() {
        try {
            detail::pump(false);
        } catch (const Terminated& end) {
            return end.exitCode;
        }
        // Pump returned without throwing, so no end was pending.
        return -1;
    }
    // The sequences may come in any order among the bytes sent. The modes are read back from the
    // slave, since changing them sends no bytes.
    void expectRestored(const std::string& sent) {
        EXPECT_NE(sent.find("\033[?1002l"), std::string::npos) << "mouse reporting left on";
        EXPECT_NE(sent.find("\033[?1006l"), std::string::npos) << "SGR mouse left on";
        EXPECT_NE(sent.find("\033[?25h"), std::string::npos) << "cursor left hidden";
        EXPECT_NE(sent.find("\033[?1049l"), std::string::npos) << "alternate screen not left";
        EXPECT_NE(sent.find("\033[r"), std::string::npos) << "scroll margins left set";
        termios modes{};
        tcgetattr(pty.slave(), &modes);
        EXPECT_TRUE(modes.c_lflag & ICANON) << "terminal left raw";
        EXPECT_TRUE(modes.c_lflag & ECHO);
    }
};

TEST_F(HostMachineTest, TerminalIsTakenOnlyWhenThereIsSomethingToShow) {
    host->present(true);
    EXPECT_FALSE(host->terminalActive());
    EXPECT_EQ(pty.receive(100), "") << "a blank screen touched the terminal";

    std::string sent = start();
    EXPECT_TRUE(host->terminalActive());
    EXPECT_NE(sent.find("\033[?1049h"), std::string::npos) << "no alternate screen";
    EXPECT_NE(sent.find("\033[?1002h\033[?1006h"), std::string::npos) << "no mouse reporting";
    EXPECT_NE(sent.find('Z'), std::string::npos);
    termios modes{};
    tcgetattr(pty.slave(), &modes);
    // With ISIG off Ctrl-C arrives as the byte 3 and raises no SIGINT, which the Ctrl-Break test
    // relies on.
    EXPECT_FALSE(modes.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_EQ(host->terminalBytes(), sent.size()) << "every byte counted";
}

TEST_F(HostMachineTest, OneChangedCellCostsAFewBytes) {
    start();
    std::uint64_t before = host->terminalBytes();
    put(12, 40, 'Q');
    host->present(true);
    std::string sent = pty.receive();
    EXPECT_EQ(host->terminalBytes() - before, sent.size());
    EXPECT_NE(sent.find('Q'), std::string::npos);
    // A move to row 12, column 40 can be written as ESC [13;41H, 8 bytes, and the letter is one
    // more; 24 leaves a margin, while a row sent as 80 characters would fail.
    EXPECT_LE(sent.size(), 24u) << ::testing::PrintToString(sent);
    std::cout << "one changed cell: " << sent.size() << " bytes " << ::testing::PrintToString(sent) << "\n";
    // In colour: the colours, and ncurses' return to the plain ones at the end of the update.
    before = host->terminalBytes();
    put(12, 60, 'W', 0x1F);
    host->present(true);
    sent = pty.receive();
    EXPECT_LE(sent.size(), 48u) << ::testing::PrintToString(sent);
    std::cout << "one changed cell in colour: " << sent.size() << " bytes " << ::testing::PrintToString(sent) << "\n";

    // Within the rate limit a present that may wait is skipped; the next forced one sends it.
    put(12, 41, 'R');
    host->present(true);
    put(12, 42, 'S');
    // The skipped S stays in video memory, which is where the forced present below finds it.
    host->present(false);
    sent = pty.receive();
    EXPECT_NE(sent.find('R'), std::string::npos);
    EXPECT_EQ(sent.find('S'), std::string::npos);
    host->present(true);
    EXPECT_NE(pty.receive().find('S'), std::string::npos);
}

TEST_F(HostMachineTest, KeysFromTheTerminalReachTheBiosBuffer) {
    start();
    // One burst without pauses: the decoder must find the boundaries itself, ending Up at the A
    // and F10 at the tilde.
    pty.send("\033[Ax\033[21~");
    ASSERT_TRUE(runUntil([] { return keyboard::keyWaiting(); }));
    EXPECT_EQ(readKey(), 0x4800);  // Up
    ASSERT_TRUE(runUntil([] { return keyboard::keyWaiting(); }));
    EXPECT_EQ(readKey(), 0x2D78);  // x
    ASSERT_TRUE(runUntil([] { return keyboard::keyWaiting(); }));
    EXPECT_EQ(readKey(), 0x4400);  // F10
}

TEST_F(HostMachineTest, LoneEscArrivesAfterTheShortDelayNotAtTheNextEvent) {
    start();
    pty.send("\033");
    // Taken before the first wait, so the measured time covers the whole delay the host keeps.
    Nanoseconds sent = host->now();
    // One wait with a far deadline must come back with the Esc once the delay has passed.
    while (!keyboard::keyWaiting() && host->now() - sent < kSecond) host->wait(host->now() + kSecond);
    ASSERT_TRUE(keyboard::keyWaiting());
    Nanoseconds took = host->now() - sent;
    // An Esc may begin a longer key sequence, so it must not arrive before the delay is over. The
    // upper bound catches a host that sleeps on toward its one-second deadline.
    EXPECT_GE(took, kEscapeDelay);
    EXPECT_LT(took, 500 * kMillisecond);
    EXPECT_EQ(readKey(), 0x011B);
}

TEST_F(HostMachineTest, CtrlCFromTheTerminalIsCtrlBreak) {
    // Static because the handler captures nothing; cleared below since a static keeps its value if
    // the test is repeated in one process.
    static bool broke = false;
    broke = false;
    setVector(kVectorCtrlBreak, [] { broke = true; });
    start();
    pty.send("\003");
    ASSERT_TRUE(runUntil([] {
        // Called on each pass because runUntil itself only waits and runs due events.
        detail::pump(false);
        return broke;
    }));
}

TEST_F(HostMachineTest, ResizeBelow80x25ShowsTheNoticeAndBackRepaints) {
    start();
    pty.setSize(24, 80);
    // The kernel signals a resize only to the terminal's own foreground process group, so the test
    // raises the signal itself.
    raise(SIGWINCH);
    host->wait(host->now() + 200 * kMillisecond);
    EXPECT_NE(pty.receive().find("ZORVAD: нужен терминал не меньше 80×25, сейчас 80×24."), std::string::npos);

    pty.setSize(25, 80);
    raise(SIGWINCH);
    host->wait(host->now() + 200 * kMillisecond);
    std::string repaint = pty.receive();
    // Video memory has not changed since start, so Z comes back only if the screen is sent again
    // in full.
    EXPECT_NE(repaint.find('Z'), std::string::npos) << "the screen was not repainted";
    EXPECT_EQ(repaint.find("ZORVAD: нужен"), std::string::npos);
}

TEST_F(HostMachineTest, NothingTypedBehindTheNoticeIsActedOnButCtrlC) {
    static bool broke = false;
    broke = false;
    setVector(kVectorCtrlBreak, [] { broke = true; });
    start();
    pty.setSize(20, 60);
    raise(SIGWINCH);
    host->wait(host->now() + 200 * kMillisecond);
    pty.receive();
    // F10, a letter and a click on the menu bar, typed blind.
    pty.send("\033[21~x\033[<0;5;2M\033[<0;5;2m");
    host->wait(host->now() + 200 * kMillisecond);
    // Expected to run out its 200 ms: false is the good result here.
    EXPECT_FALSE(runUntil([] { return keyboard::keyWaiting(); }, 200 * kMillisecond)) << "a key got through";
    Registers mouse;
    mouse.ax = 0x0005;  // presses of the left button
    callService(kVectorMouse, mouse);
    // Function 5 returns in BX how often the button was pressed since it was last asked.
    EXPECT_EQ(mouse.bx, 0) << "a click got through";
    pty.send("\003");
    EXPECT_TRUE(runUntil([] {
        detail::pump(false);
        return broke;
    })) << "Ctrl-C held back";

    pty.setSize(25, 80);
    raise(SIGWINCH);
    host->wait(host->now() + 200 * kMillisecond);
    pty.send("x");
    EXPECT_TRUE(runUntil([] { return keyboard::keyWaiting(); })) << "keys still held back at 80x25";
}

TEST_F(HostMachineTest, BellRingsWhenAToneStarts) {
    start();
    host->speaker(true, 880);
    host->speaker(true, 440);  // a new pitch is the same tone
    host->speaker(false, 0);
    host->speaker(true, 18);   // too low to be a tone
    host->speaker(false, 0);
    std::string sent = pty.receive();
    // The one bell belongs to the step from silence to 880; 440 follows with no silence between.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), '\a'), 1);
}

TEST_F(HostMachineTest, FinishRestoresTheTerminalThenShowsTheLastScreenAndStandardOutput) {
    start();
    // Written to video memory but not presented, so finding Bye in the output shows that finish
    // takes the screen from there.
    put(0, 0, 'B');
    put(0, 1, 'y');
    put(0, 2, 'e');
    host->finish(0, "\r\n closing line\r\n ");
    std::string sent = pty.receive();
    expectRestored(sent);
    std::size_t restored = sent.find("\033[?1049l");
    std::size_t screen = sent.find("Bye");
    std::size_t closing = sent.find(" closing line");
    ASSERT_NE(screen, std::string::npos);
    ASSERT_NE(closing, std::string::npos);
    // The order matters: text written before the alternate screen is left would vanish with it.
    EXPECT_LT(restored, screen);
    EXPECT_LT(screen, closing);
    EXPECT_FALSE(host->terminalActive());
    host->present(true);
    EXPECT_EQ(pty.receive(50), "") << "drawn again after the end";
}

TEST_F(HostMachineTest, TerminationSignalsEndTheProgramWithCode1) {
    for (int signal : {SIGTERM, SIGHUP}) {
        resetMachine();
        host.reset();  // one machine at a time: it owns the signal handlers
        host = std::make_unique<HostMachine>(pty.slave(), pty.slave());
        installBackend(host.get());
        start();
        raise(signal);
        host->wait(host->now() + 200 * kMillisecond);
        // Neither raise nor wait is expected to throw; the end surfaces in the pump that exitCode
        // runs.
        EXPECT_EQ(exitCode(), 1) << signal;
        // The test does not call finish, so the restoring bytes must have gone out by the time
        // pump has thrown.
        expectRestored(pty.receive());
    }
}

TEST_F(HostMachineTest, SignalsInheritedAsIgnoredStayIgnored) {
    constexpr int kInherited[] = {SIGQUIT, SIGHUP, SIGINT, SIGTERM};
    struct sigaction ignore {}, before[4];
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    resetMachine();
    host.reset();
    // Done between the two hosts, so the new one finds these signals already ignored, as a program
    // inherits them through exec.
    for (int i = 0; i < 4; ++i) sigaction(kInherited[i], &ignore, &before[i]);
    host = std::make_unique<HostMachine>(pty.slave(), pty.slave());
    installBackend(host.get());
    start();
    for (int signal : kInherited) {
        struct sigaction now {};
        sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_IGN) << "signal " << signal << " caught after all";
        // A signal put back to its default action would kill the whole test process here.
        raise(signal);
    }
    host->wait(host->now() + 100 * kMillisecond);
    EXPECT_EQ(exitCode(), -1) << "an ignored signal ended the program";
    EXPECT_EQ(pty.receive(50).find("\033[?1049l"), std::string::npos) << "the terminal was given back";
    resetMachine();
    // Destroyed before the old actions are put back, so nothing the host does to the handlers on
    // its way out can overwrite them.
    host.reset();
    for (int i = 0; i < 4; ++i) sigaction(kInherited[i], &before[i], nullptr);
}

TEST_F(HostMachineTest, LostTerminalEndsTheProgram) {
    start();
    // Closing the master hangs up the slave, as when a terminal window is closed. No signal is
    // raised, so the host must notice the loss itself.
    pty.closeMaster();
    host->wait(host->now() + 500 * kMillisecond);
    EXPECT_EQ(exitCode(), 1);
}

TEST_F(HostMachineTest, TerminalThatCannotShowTheScreenIsRefusedUntouched) {
    struct Case {
        const char* term;
        const char* lack;  // in the message, or null when the terminal must be taken
    };
    const Case cases[] = {
        {"dumb", "cursor addressing"},
        {"zorvad-unknown-terminal", nullptr},  // unknown: the xterm fallback serves
        {"xterm-256color", nullptr},
    };
    for (const Case& c : cases) {
        resetMachine();
        host.reset();
        // Changed while no host exists, so each round's host is built under its own TERM.
        setenv("TERM", c.term, 1);
        termios before{};
        tcgetattr(pty.slave(), &before);
        host = std::make_unique<HostMachine>(pty.slave(), pty.slave());
        installBackend(host.get());
        ::testing::internal::CaptureStderr();
        put(0, 0, 'Z');
        int code = -1;
        try {
            // A refusal is thrown straight from present, where the terminal would be taken; code
            // stays -1 when it is accepted.
            host->present(true);
        } catch (const Terminated& end) {
            code = end.exitCode;
        }
        std::string message = ::testing::internal::GetCapturedStderr();
        std::string sent = pty.receive(100);
        if (c.lack) {
            EXPECT_EQ(code, 1) << c.term;
            EXPECT_NE(message.find(std::string("\"") + c.term + "\""), std::string::npos) << message;
            EXPECT_NE(message.find(c.lack), std::string::npos) << message;
            EXPECT_EQ(sent, "") << c.term << ": the terminal was written to";
            termios after{};
            tcgetattr(pty.slave(), &after);
            EXPECT_EQ(after.c_lflag, before.c_lflag) << c.term << ": modes changed";
        } else {
            EXPECT_EQ(code, -1) << c.term << ": " << message;
            EXPECT_TRUE(host->terminalActive()) << c.term;
        }
    }
}

TEST(HostMachineWithoutTerminal, ScreenWithoutATerminalEndsWithCode1AndAMessage) {
    // A descriptor that opens for reading and writing but is no terminal.
    int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    {
        // The inner scope destroys the host before its descriptor is closed.
        HostMachine host(nullFd, nullFd);
        installBackend(&host);
        resetMachine();
        videoMemory()[0] = 'Z';
        ::testing::internal::CaptureStderr();
        int code = -1;
        try {
            host.present(true);
        } catch (const Terminated& end) {
            code = end.exitCode;
        }
        std::string message = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 1);
        EXPECT_NE(message.find("terminal"), std::string::npos) << message;
        resetMachine();
    }
    ::close(nullFd);
}

}  // namespace
}  // namespace pc::host
