// The host machine on Windows: one WaitForMultipleObjects for console input, COM port events and
// the control handler; the console taken over lazily.
#include "pc/host/windows/HostMachine.h"

#include <windows.h>

#include <algorithm>
#include <ctime>

#include "pc/Keyboard.h"
#include "pc/Terminate.h"
#include "pc/Video.h"
#include "pc/host/InputHold.h"
#include "pc/host/LastScreen.h"
#include "pc/host/StandardStreams.h"
#include "pc/host/windows/ConsoleScreen.h"
#include "pc/host/windows/ControlEvents.h"
#include "pc/internal/Devices.h"

namespace pc::host {
namespace {

// Exit code when the program needs a screen and has no console to show it on.
constexpr int kNoTerminalExit = 1;
// The timer resolution asked for while the program runs: waits end on the millisecond.
constexpr UINT kTimerResolutionMs = 1;
constexpr DWORD kRecordsAtOnce = 128;

std::int64_t counter() {
    LARGE_INTEGER value{};
    QueryPerformanceCounter(&value);
    return value.QuadPart;
}

}  // namespace

HostMachine::HostMachine() {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    frequency_ = f.QuadPart;
    startTicks_ = counter();
    timeBeginPeriod(kTimerResolutionMs);
    control::install();
}

HostMachine::~HostMachine() {
    stopConsole();
    timeEndPeriod(kTimerResolutionMs);
    control::finished();
    if (backend() == this) installBackend(nullptr);
}

Nanoseconds HostMachine::now() {
    std::int64_t ticks = counter() - startTicks_;
    return (ticks / frequency_) * kSecond + (ticks % frequency_) * kSecond / frequency_;
}

std::int64_t HostMachine::calendarSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

void HostMachine::wait(Nanoseconds deadline) {
    for (;;) {
        // Never later than the next event. Keys, control events and unheld ports wake at once.
        Nanoseconds until = deadline;
        Nanoseconds start = now();
        std::vector<HANDLE> handles;
        handles.push_back(static_cast<HANDLE>(control::install()));
        bool console = screen_ != nullptr;
        if (console) handles.push_back(static_cast<HANDLE>(screen_->input()));
        std::vector<void*> waited;
        for (const Watch& w : watches_) {
            Nanoseconds release = holdRelease(w.heldUntil, deadline);
            if (start < release) {
                until = std::min(until, release);
            } else {
                handles.push_back(static_cast<HANDLE>(w.event));
                waited.push_back(w.event);
            }
        }
        DWORD timeout = INFINITE;
        if (until != INT64_MAX) timeout = static_cast<DWORD>(std::max<Nanoseconds>(0, until - start) / kMillisecond);
        DWORD result = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, timeout);
        ++wakeUps_;
        // A wait that fails (a handle gone from under it) must not turn into a busy loop.
        if (result == WAIT_FAILED) Sleep(1);
        bool happened = false;
        // The control handler's event says only that something came; what came is counted.
        control::Taken taken = control::take();
        if (taken.breaks > 0 || taken.close) {
            for (int i = 0; i < taken.breaks; ++i) keyboard::ctrlBreak();
            if (taken.close) requestExit(1);
            happened = true;
        }
        if (result < WAIT_OBJECT_0 + handles.size()) {
            // The wait names the first handle signalled; the others are asked in turn.
            if (console && screen_ && WaitForSingleObject(handles[1], 0) == WAIT_OBJECT_0) {
                readConsole();
                happened = true;
            }
            for (void* event : waited) {
                if (WaitForSingleObject(static_cast<HANDLE>(event), 0) != WAIT_OBJECT_0) continue;
                // An earlier handler may have dropped or replaced this watch.
                auto it = std::find_if(watches_.begin(), watches_.end(),
                                       [&](const Watch& w) { return w.event == event; });
                if (it == watches_.end()) continue;
                EventHandler handler = it->handler;
                handler();
                happened = true;
            }
        }
        if (happened || now() >= deadline) return;
    }
}

void HostMachine::readConsole() {
    INPUT_RECORD records[kRecordsAtOnce];
    DWORD count = 0;
    if (!GetNumberOfConsoleInputEvents(static_cast<HANDLE>(screen_->input()), &count) || count == 0) return;
    if (!ReadConsoleInputW(static_cast<HANDLE>(screen_->input()), records, kRecordsAtOnce, &count)) {
        requestExit(1);
        return;
    }
    bool resized = false;
    for (DWORD i = 0; i < count; ++i) {
        const INPUT_RECORD& r = records[i];
        if (r.EventType == KEY_EVENT) {
            const KEY_EVENT_RECORD& k = r.Event.KeyEvent;
            ConsoleKey key;
            key.virtualKey = k.wVirtualKeyCode;
            key.scanCode = k.wVirtualScanCode;
            key.character = static_cast<char32_t>(static_cast<std::uint16_t>(k.uChar.UnicodeChar));
            key.controlState = k.dwControlKeyState;
            key.down = k.bKeyDown != FALSE;
            key.repeat = k.wRepeatCount;
            decodeConsoleKey(key, presenter_.input());
        } else if (r.EventType == MOUSE_EVENT) {
            const MOUSE_EVENT_RECORD& m = r.Event.MouseEvent;
            mouse_.feed(m.dwMousePosition.X - screen_->windowLeft(), m.dwMousePosition.Y - screen_->windowTop(),
                        m.dwButtonState, m.dwEventFlags, presenter_.input());
        } else if (r.EventType == WINDOW_BUFFER_SIZE_EVENT) {
            resized = true;
        }
    }
    // The window may also have moved over its buffer: its size is read again after any resize.
    if (resized && screen_->updateSize()) {
        presenter_.invalidate();
        render();
    }
}

void HostMachine::present(bool force) {
    if (finished_) return;
    detail::takeVideoChanged();  // the renderer compares every cell itself
    if (!screen_) {
        if (!screenShowsSomething(videoMemory())) return;
        startConsole();
        force = true;
    }
    if (!force && presenter_.tooSoon(now())) return;
    // A window resized without a record (the console's own layout) is seen here too.
    if (screen_->updateSize()) presenter_.invalidate();
    render();
}

void HostMachine::render() { presenter_.show(now(), screen_->rows(), screen_->columns(), *screen_); }

void HostMachine::startConsole() {
    std::string error;
    screen_ = ConsoleScreen::open(error);
    if (!screen_) {
        writeText(stderr, "zorvad: " + error + "\n");
        terminate(kNoTerminalExit);
    }
    presenter_.invalidate();
}

void HostMachine::stopConsole() {
    if (!screen_) return;
    screen_->close();
    screen_.reset();
}

bool HostMachine::terminalActive() const { return screen_ != nullptr; }

void HostMachine::speaker(bool on, int frequency) {
    if (bell_.rings(on, frequency) && screen_) screen_->bell();
}

void HostMachine::finish(int, std::string_view standardOutputUtf8) {
    std::string lastScreen = screen_ ? screenText(videoMemory()) : std::string();
    stopConsole();
    finished_ = true;
    writeText(stdout, lastScreen);
    for (auto& release : releases_) release();
    writeText(stdout, standardOutputUtf8);
    control::finished();
}

void HostMachine::watch(void* event, EventHandler handler) {
    for (Watch& w : watches_) {
        if (w.event == event) {
            w.handler = std::move(handler);
            return;
        }
    }
    watches_.push_back({event, std::move(handler)});
}

void HostMachine::unwatch(void* event) {
    watches_.erase(std::remove_if(watches_.begin(), watches_.end(),
                                  [event](const Watch& w) { return w.event == event; }),
                   watches_.end());
}

void HostMachine::hold(void* event, Nanoseconds until) {
    for (Watch& w : watches_)
        if (w.event == event) w.heldUntil = std::min(until, now() + wakeQuantum_);
}

void HostMachine::onFinish(std::function<void()> release) { releases_.push_back(std::move(release)); }

}  // namespace pc::host
