// Emergency restore of the terminal: fixed storage, write() and tcsetattr() only.
#include "pc/host/posix/TerminalRescue.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "pc/host/posix/WriteAll.h"

namespace pc::host::rescue {
namespace {

constexpr std::array<int, 6> kFatal = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

volatile sig_atomic_t armed = 0;
int modesFd = -1;
int outputFd = -1;
termios savedModes{};
char undoText[512];
std::size_t undoLength = 0;
std::array<struct sigaction, kFatal.size()> previous{};
bool installed = false;
std::terminate_handler previousTerminate = nullptr;

extern "C" void onFatal(int signal) {
    restoreNow();
    // Whoever handled it before (the default, a sanitizer) gets it next.
    for (std::size_t i = 0; i < kFatal.size(); ++i)
        if (kFatal[i] == signal) sigaction(signal, &previous[i], nullptr);
    raise(signal);
}

extern "C" void atExit() { restoreNow(); }

void onTerminate() {
    restoreNow();
    if (previousTerminate) previousTerminate();
    std::abort();
}

void install() {
    if (installed) return;
    installed = true;
    std::atexit(atExit);
    previousTerminate = std::set_terminate(onTerminate);
    struct sigaction action {};
    action.sa_handler = onFatal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kFatal.size(); ++i) {
        sigaction(kFatal[i], nullptr, &previous[i]);
        // Ignored by the parent (SIGQUIT from a shell's background job): no end, so no restore.
        if (previous[i].sa_handler != SIG_IGN) sigaction(kFatal[i], &action, nullptr);
    }
}

}  // namespace

void arm(int modes, int output, const termios& saved, std::string_view undo) {
    install();
    armed = 0;
    modesFd = modes;
    outputFd = output;
    savedModes = saved;
    undoLength = std::min(undo.size(), sizeof undoText);
    std::memcpy(undoText, undo.data(), undoLength);
    armed = 1;
}

void disarm() { armed = 0; }

void restoreNow() {
    if (!armed) return;
    armed = 0;
    writeAll(outputFd, undoText, undoLength);
    tcsetattr(modesFd, TCSANOW, &savedModes);
}

}  // namespace pc::host::rescue
