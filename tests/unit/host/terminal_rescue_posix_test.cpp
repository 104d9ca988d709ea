// Every way out gives the terminal back, also the ones that skip the orderly end.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <termios.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>

#include "Pty.h"
#include "pc/host/posix/CursesScreen.h"

namespace pc::host {
namespace {

using testing::Pty;

// Takes the terminal, draws, and leaves by `way` without closing the screen.
void takeTerminalAndLeave(int fd, const std::function<void()>& way) {
    std::string error;
    auto screen = CursesScreen::open(fd, fd, "xterm-256color", error);
    if (!screen) std::_Exit(99);
    screen->putCell(0, 0, U'Z', 0x1F);
    screen->flush();
    way();
    std::_Exit(98);  // not reached
}

void expectGivenBack(Pty& pty) {
    std::string sent = pty.receive();
    std::size_t taken = sent.find("\033[?1049h");
    std::size_t left = sent.rfind("\033[?1049l");
    ASSERT_NE(taken, std::string::npos) << "the terminal was never taken";
    ASSERT_NE(left, std::string::npos) << "alternate screen not left";
    EXPECT_LT(taken, left);
    EXPECT_NE(sent.find("\033[?1002l", taken), std::string::npos) << "mouse reporting left on";
    EXPECT_NE(sent.find("\033[?25h", taken), std::string::npos) << "cursor left hidden";
    // The margins go back to the whole screen before the alternate screen is left.
    std::size_t margins = sent.find("\033[r", taken);
    EXPECT_NE(margins, std::string::npos) << "scroll margins left set";
    EXPECT_LT(margins, left);
    termios modes{};
    tcgetattr(pty.slave(), &modes);
    EXPECT_TRUE(modes.c_lflag & ICANON) << "terminal left raw";
}

// Died of it, or a sanitizer's handler took the signal over and exited.
bool diedBadly(int status) { return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0); }

class TerminalRescueTest : public ::testing::Test {
protected:
    Pty pty{true};
};

TEST_F(TerminalRescueTest, UncaughtExceptionPathThroughStdTerminate) {
    EXPECT_EXIT(takeTerminalAndLeave(pty.slave(), [] { std::terminate(); }), diedBadly, "");
    expectGivenBack(pty);
}

TEST_F(TerminalRescueTest, FatalSignal) {
    EXPECT_EXIT(takeTerminalAndLeave(pty.slave(), [] { raise(SIGSEGV); }), diedBadly, "");
    expectGivenBack(pty);
}

TEST_F(TerminalRescueTest, ExitWithoutTheOrderlyEnd) {
    EXPECT_EXIT(takeTerminalAndLeave(pty.slave(), [] { std::exit(3); }), ::testing::ExitedWithCode(3), "");
    expectGivenBack(pty);
}

TEST_F(TerminalRescueTest, OrderlyCloseDisarmsTheRescue) {
    // Closed the orderly way, nothing is written again at exit.
    EXPECT_EXIT(
        {
            std::string error;
            auto screen = CursesScreen::open(pty.slave(), pty.slave(), "xterm-256color", error);
            if (!screen) std::_Exit(99);
            screen->flush();
            screen->close();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::string sent = pty.receive();
    ASSERT_NE(sent.find("\033[?1049l"), std::string::npos);
    EXPECT_EQ(sent.find("\033[?1049l"), sent.rfind("\033[?1049l")) << "given back twice";
}

}  // namespace
}  // namespace pc::host
