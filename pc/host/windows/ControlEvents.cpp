// The control handler: counts, signals, and on a close holds the system back (it ends the process
// once the handler returns) until the program has put the console back and released its ports.
#include "pc/host/windows/ControlEvents.h"

#include <windows.h>

#include <atomic>

namespace pc::host::control {
namespace {

// The system gives a closing console's handler about five seconds.
constexpr DWORD kCloseWaitMs = 4000;

HANDLE signalled = nullptr;
HANDLE done = nullptr;
std::atomic<int> breaks{0};
std::atomic<bool> closing{false};
std::atomic<bool> stop{false};

BOOL WINAPI onControl(DWORD type) {
    switch (type) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            ++breaks;
            stop = true;
            SetEvent(signalled);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            closing = true;
            stop = true;
            SetEvent(signalled);
            WaitForSingleObject(done, kCloseWaitMs);
            return TRUE;
        default: return FALSE;
    }
}

}  // namespace

void* install() {
    if (signalled == nullptr) {
        signalled = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        SetConsoleCtrlHandler(onControl, TRUE);
    }
    return signalled;
}

Taken take() {
    Taken taken;
    taken.breaks = breaks.exchange(0);
    taken.close = closing.exchange(false);
    return taken;
}

void finished() {
    if (done != nullptr) SetEvent(done);
}

bool stopAsked() { return stop; }

}  // namespace pc::host::control
