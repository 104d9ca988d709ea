// The host machine on a pty as its terminal: lazy start, keys, Esc timing, signals, every way out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>

#include "Pty.h"
#include "pc/Interrupts.h"
#include "pc/Keyboard.h"
#include "pc/Registers.h"
#include "pc/Schedule.h"
#include "pc/Terminate.h"
#include "pc/Video.h"
#include "pc/host/posix/HostMachine.h"
#include "pc/internal/Devices.h"

namespace pc::host {
namespace {

using testing::Pty;

class HostMachineTest : public ::testing::Test {
protected:
    Pty pty{true};
    std::string savedTerm = std::getenv("TERM") ? std::getenv("TERM") : "";
    std::unique_ptr<HostMachine> host;

    HostMachineTest() {
        setenv("TERM", "xterm-256color", 1);
        pty.setSize(25, 80);
        host = std::make_unique<HostMachine>(pty.slave(), pty.slave());
        installBackend(host.get());
        resetMachine();
    }
    ~HostMachineTest() override {
        resetMachine();
        host.reset();
        setenv("TERM", savedTerm.c_str(), 1);
    }
    void put(int row, int column, char character, std::uint8_t attribute = 0x07) {
        std::uint8_t* cell = videoMemory() + (row * kScreenColumns + column) * 2;
        cell[0] = static_cast<std::uint8_t>(character);
        cell[1] = attribute;
        detail::videoChanged();
    }
    // Runs the host's real-time loop until `done`; the limit is never reached on a working machine.
    bool runUntil(const std::function<bool()>& done, Nanoseconds limit = 30 * kSecond) {
        Nanoseconds end = host->now() + limit;
        while (!done()) {
            if (host->now() >= end) return false;
            host->wait(std::min(end, nextEventTime()));
            detail::runDueEvents();
        }
        return true;
    }
    std::uint16_t readKey() {
        Registers regs;
        regs.ah = 0x00;
        callService(kVectorKeyboard, regs);
        return regs.ax;
    }
    // Waits for bytes sent to the terminal to reach its slave side, however long a busy machine
    // takes to carry them; the host then takes them at its next look.
    void awaitInput() {
        pollfd arrived{pty.slave(), POLLIN, 0};
        ASSERT_EQ(::poll(&arrived, 1, Pty::kPatienceMs), 1) << "the bytes never reached the terminal";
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
        return -1;
    }
    // Shows the screen at once; the exit code where the terminal is refused, or -1.
    int presentedExitCode() {
        try {
            host->present(true);
        } catch (const Terminated& end) {
            return end.exitCode;
        }
        return -1;
    }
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
    EXPECT_LE(sent.size(), 24u) << ::testing::PrintToString(sent);
    std::cout << "one changed cell: " << sent.size() << " bytes " << ::testing::PrintToString(sent) << "\n";
    // In colour: the colours, and ncurses' return to the plain ones at the end of the update.
    before = host->terminalBytes();
    put(12, 60, 'W', 0x1F);
    host->present(true);
    sent = pty.receive();
    EXPECT_LE(sent.size(), 48u) << ::testing::PrintToString(sent);
    std::cout << "one changed cell in colour: " << sent.size() << " bytes " << ::testing::PrintToString(sent) << "\n";

    // Within the rate limit a present that may wait is skipped; the next forced one sends it. The
    // limit is on real time: a try that a busy machine stretched past it tells nothing, and is made again.
    bool tried = false;
    for (int attempt = 0; attempt < 100 && !tried; ++attempt) {
        const char first = attempt % 2 ? 'U' : 'R', second = attempt % 2 ? 'V' : 'S';  // in no sequence sent
        Nanoseconds began = host->now();
        put(12, 41, first);
        host->present(true);
        put(12, 42, second);
        host->present(false);
        tried = host->now() - began < kPresentInterval;
        sent = pty.receive();
        host->present(true);
        std::string forced = pty.receive();
        if (!tried) continue;
        EXPECT_NE(sent.find(first), std::string::npos) << ::testing::PrintToString(sent);
        EXPECT_EQ(sent.find(second), std::string::npos) << ::testing::PrintToString(sent);
        EXPECT_NE(forced.find(second), std::string::npos) << ::testing::PrintToString(forced);
    }
    EXPECT_TRUE(tried) << "no try within the rate limit";
}

TEST_F(HostMachineTest, KeysFromTheTerminalReachTheBiosBuffer) {
    start();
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
    awaitInput();
    Nanoseconds sent = host->now();
    // One wait with a far deadline must come back with the Esc once the delay has passed.
    constexpr Nanoseconds kFar = 30 * kSecond;
    while (!keyboard::keyWaiting() && host->now() - sent < kFar) host->wait(host->now() + kFar);
    ASSERT_TRUE(keyboard::keyWaiting());
    Nanoseconds took = host->now() - sent;
    EXPECT_GE(took, kEscapeDelay);
    EXPECT_LT(took, kFar / 4);
    EXPECT_EQ(readKey(), 0x011B);
}

TEST_F(HostMachineTest, CtrlCFromTheTerminalIsCtrlBreak) {
    static bool broke = false;
    broke = false;
    setVector(kVectorCtrlBreak, [] { broke = true; });
    start();
    pty.send("\003");
    // Once the byte is there the host takes it at its next look, without waiting.
    awaitInput();
    host->wait(host->now());
    detail::pump(false);
    EXPECT_TRUE(broke);
}

TEST_F(HostMachineTest, ResizeBelow80x25ShowsTheNoticeAndBackRepaints) {
    start();
    pty.setSize(24, 80);
    raise(SIGWINCH);
    host->wait(host->now() + 200 * kMillisecond);
    EXPECT_NE(pty.receive().find("ZORVAD: нужен терминал не меньше 80×25, сейчас 80×24."), std::string::npos);

    pty.setSize(25, 80);
    raise(SIGWINCH);
    host->wait(host->now() + 200 * kMillisecond);
    std::string repaint = pty.receive();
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
    awaitInput();
    host->wait(host->now() + 200 * kMillisecond);
    EXPECT_FALSE(runUntil([] { return keyboard::keyWaiting(); }, 200 * kMillisecond)) << "a key got through";
    Registers mouse;
    mouse.ax = 0x0005;  // presses of the left button
    callService(kVectorMouse, mouse);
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
    host->speaker(true, 18);  // too low to be a tone
    host->speaker(false, 0);
    std::string sent = pty.receive();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), '\a'), 1);
}

TEST_F(HostMachineTest, FinishRestoresTheTerminalThenShowsTheLastScreenAndStandardOutput) {
    start();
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
    EXPECT_LT(restored, screen);
    EXPECT_LT(screen, closing);
    EXPECT_FALSE(host->terminalActive());
    host->present(true);
    EXPECT_EQ(pty.receive(50), "") << "drawn again after the end";
}

TEST_F(HostMachineTest, TerminationSignalsEndTheProgramWithCode1) {
    // SIGQUIT only where asked for (the client); the program leaves it to the terminal's rescue.
    for (int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
        resetMachine();
        host.reset();  // one machine at a time: it owns the signal handlers
        host = std::make_unique<HostMachine>(pty.slave(), pty.slave());
        if (signal == SIGQUIT) host->endOnQuit();
        installBackend(host.get());
        start();
        raise(signal);
        host->wait(host->now() + 200 * kMillisecond);
        EXPECT_EQ(exitCode(), 1) << signal;
        expectRestored(pty.receive());
    }
}

TEST_F(HostMachineTest, SignalsInheritedAsIgnoredStayIgnored) {
    constexpr int kInherited[] = {SIGQUIT, SIGHUP, SIGINT, SIGTERM};
    struct sigaction ignore {
    }, before[4];
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    resetMachine();
    host.reset();
    for (int i = 0; i < 4; ++i) sigaction(kInherited[i], &ignore, &before[i]);
    host = std::make_unique<HostMachine>(pty.slave(), pty.slave());
    installBackend(host.get());
    start();
    for (int signal : kInherited) {
        struct sigaction now {};
        sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_IGN) << "signal " << signal << " caught after all";
        raise(signal);
    }
    host->wait(host->now() + 100 * kMillisecond);
    EXPECT_EQ(exitCode(), -1) << "an ignored signal ended the program";
    EXPECT_EQ(pty.receive(50).find("\033[?1049l"), std::string::npos) << "the terminal was given back";
    resetMachine();
    host.reset();
    for (int i = 0; i < 4; ++i) sigaction(kInherited[i], &before[i], nullptr);
}

TEST_F(HostMachineTest, LostTerminalEndsTheProgram) {
    start();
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
        {"dumb", "нет адресации курсора"},
        {"zorvad-unknown-terminal", nullptr},  // unknown: the xterm fallback serves
        {"xterm-256color", nullptr},
    };
    for (const Case& c : cases) {
        resetMachine();
        host.reset();
        setenv("TERM", c.term, 1);
        termios before{};
        tcgetattr(pty.slave(), &before);
        host = std::make_unique<HostMachine>(pty.slave(), pty.slave());
        installBackend(host.get());
        ::testing::internal::CaptureStderr();
        put(0, 0, 'Z');
        const int code = presentedExitCode();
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
            EXPECT_EQ(message, "") << c.term << ": said while the screen is up";
        }
    }
}

// An unknown terminal type is said once on standard error, after the end, with what stood in.
TEST_F(HostMachineTest, UnknownTerminalTypeIsSaidOnceAfterTheEnd) {
    const struct {
        const char* term;
        const char* said;
    } cases[] = {
        {"zorvad-unknown-terminal",
         "zorvad: тип терминала \"zorvad-unknown-terminal\" неизвестен, взято описание \"xterm\"\n"},
        {"xterm-256color", ""},
    };
    for (const auto& c : cases) {
        resetMachine();
        host.reset();
        setenv("TERM", c.term, 1);
        host = std::make_unique<HostMachine>(pty.slave(), pty.slave());
        installBackend(host.get());
        ::testing::internal::CaptureStderr();
        start();
        host->finish(0, "");
        host->finish(0, "");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said) << c.term;
    }
}

// ncurses learns the terminal's real size before it sets its scroll margins.
TEST_F(HostMachineTest, ScrollMarginsAreTheWholeRealScreen) {
    pty.setSize(30, 100);
    std::string sent = start();
    EXPECT_NE(sent.find("\033[1;30r"), std::string::npos) << ::testing::PrintToString(sent);
    EXPECT_EQ(sent.find("\033[1;24r"), std::string::npos) << ::testing::PrintToString(sent);
    EXPECT_EQ(std::getenv("LINES"), nullptr) << "the environment was not put back";
}

// A locale made for the test under a private LOCPATH, set as LC_ALL while it lives; not made
// (ok() false) where localedef or the locale sources are missing.
class TestLocale {
public:
    TestLocale(const std::string& name, const std::string& charmap) {
        char pattern[] = "/tmp/zorvad-locale-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        dir_ = pattern;
        std::string command = "localedef -c -i ru_RU -f " + charmap + " " + dir_ + "/" + name + " >/dev/null 2>&1";
        [[maybe_unused]] int rc = std::system(command.c_str());
        ok_ = ::access((dir_ + "/" + name + "/LC_CTYPE").c_str(), R_OK) == 0;
        for (Saved& v : saved_) {
            const char* value = std::getenv(v.name);
            v.had = value != nullptr;
            if (v.had) v.value = value;
        }
        setenv("LOCPATH", dir_.c_str(), 1);
        setenv("LC_ALL", name.c_str(), 1);
    }
    ~TestLocale() {
        for (const Saved& v : saved_) {
            if (v.had)
                setenv(v.name, v.value.c_str(), 1);
            else
                unsetenv(v.name);
        }
        if (!dir_.empty()) [[maybe_unused]]
            int rc = std::system(("rm -rf " + dir_).c_str());
    }
    TestLocale(const TestLocale&) = delete;
    TestLocale& operator=(const TestLocale&) = delete;
    bool ok() const { return ok_; }

private:
    struct Saved {
        const char* name;
        bool had = false;
        std::string value;
    };
    Saved saved_[2] = {{"LOCPATH", false, {}}, {"LC_ALL", false, {}}};
    std::string dir_;
    bool ok_ = false;
};

// A terminal in KOI8-R gets the screen in KOI8-R, the glyphs it lacks as their nearest; one in
// CP1251, which has no box characters, is refused before anything is drawn, the locale named.
TEST_F(HostMachineTest, TerminalGetsItsOwnCharacterSetOrIsRefused) {
    struct Shown {
        std::uint8_t cp866;
        const char* bytes;
    };
    // Д, ═, ░, √; "№" and the help viewer's arrow stand in as "N" and "^".
    const Shown shown[] = {{0x84, "\xE4"}, {0xCD, "\xA0"}, {0xB0, "\x90"}, {0xFB, "\x96"}, {0xFC, "N"}, {0x18, "^"}};
    const struct {
        const char* locale;
        const char* charmap;
        bool refused;
    } cases[] = {{"ru_RU.KOI8-R", "KOI8-R", false}, {"ru_RU.CP1251", "CP1251", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        TestLocale locale(c.locale, c.charmap);
        if (!locale.ok()) GTEST_SKIP() << "no " << c.locale << " locale can be made here (localedef, locales)";
        resetMachine();
        host.reset();
        termios before{};
        tcgetattr(pty.slave(), &before);
        host = std::make_unique<HostMachine>(pty.slave(), pty.slave());
        installBackend(host.get());
        for (int k = 0; k < 6; ++k) put(2, 10 + 2 * k, static_cast<char>(shown[k].cp866));
        ::testing::internal::CaptureStderr();
        const int code = presentedExitCode();
        std::string message = ::testing::internal::GetCapturedStderr();
        std::string sent = pty.receive(200);
        if (c.refused) {
            EXPECT_EQ(code, 1);
            EXPECT_NE(message.find(c.locale), std::string::npos) << message;
            EXPECT_NE(message.find("\xea\xee\xe4\xe8\xf0\xee\xe2\xea\xe0"), std::string::npos)
                << "not in the terminal's own set: " << ::testing::PrintToString(message);
            EXPECT_EQ(sent, "") << "the terminal was written to";
            termios after{};
            tcgetattr(pty.slave(), &after);
            EXPECT_EQ(after.c_lflag, before.c_lflag) << "modes changed";
            continue;
        }
        EXPECT_EQ(code, -1) << message;
        for (const Shown& g : shown)
            EXPECT_NE(sent.find(g.bytes), std::string::npos)
                << std::hex << int(g.cp866) << " in " << ::testing::PrintToString(sent);
        EXPECT_EQ(sent.find("\xD0"), std::string::npos) << "UTF-8 on the screen: " << ::testing::PrintToString(sent);
        // The last screen left behind at the end is in the same set.
        host->finish(0, "");
        std::string left = pty.receive(200);
        EXPECT_NE(left.find("\xE4 \xA0 \x90 \x96 N"), std::string::npos) << ::testing::PrintToString(left);
    }
}

TEST(HostMachineWithoutTerminal, ScreenWithoutATerminalEndsWithCode1AndAMessage) {
    int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    {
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
        EXPECT_NE(message.find("нужен терминал"), std::string::npos) << message;
        resetMachine();
    }
    ::close(nullFd);
}

}  // namespace
}  // namespace pc::host
