// The host machine: one poll() for terminal input, serial devices and signals; lazy terminal.
#include "pc/host/posix/HostMachine.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "pc/Cp866.h"
#include "pc/Keyboard.h"
#include "pc/Terminate.h"
#include "pc/Video.h"
#include "pc/host/InputHold.h"
#include "pc/host/LastScreen.h"
#include "pc/host/posix/CursesScreen.h"
#include "pc/host/posix/SignalPipe.h"
#include "pc/host/posix/WriteAll.h"
#include "pc/internal/Devices.h"

namespace pc::host {
namespace {

// Exit code when the program needs a screen and has no terminal to show it on.
constexpr int kNoTerminalExit = 1;

std::int64_t monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * kSecond + t.tv_nsec;
}

void writeFully(int fd, std::string_view text) { writeAll(fd, text.data(), text.size()); }

}  // namespace

HostMachine::HostMachine(int inputFd, int outputFd)
    : inputFd_(inputFd), outputFd_(outputFd), startNs_(monotonicNs()), signals_(std::make_unique<SignalPipe>()) {}

HostMachine::~HostMachine() {
    stopTerminal();
    if (backend() == this) installBackend(nullptr);
}

Nanoseconds HostMachine::now() { return monotonicNs() - startNs_; }

std::int64_t HostMachine::calendarSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

void HostMachine::wait(Nanoseconds deadline) {
    for (auto& flush : flushes_) flush();
    for (;;) {
        // Never later than the next event. Keys, signals and unheld devices wake at once.
        Nanoseconds until = std::min(deadline, decoder_.deadline());
        Nanoseconds start = now();
        std::vector<pollfd> fds;
        fds.push_back({signals_->fd(), POLLIN, 0});
        bool terminal = screen_ && !terminalLost_;
        if (terminal) fds.push_back({inputFd_, POLLIN, 0});
        std::size_t firstWatch = fds.size();
        for (const Watch& w : watches_) {
            Nanoseconds release = holdReleaseReadAtEvent(w.heldUntil, deadline);
            if (start < release) {
                // poll() passes over a negative fd; the slot keeps the watches in step.
                fds.push_back({-1, 0, 0});
                until = std::min(until, release);
            } else {
                fds.push_back({w.fd, w.events, 0});
            }
        }
        timespec timeout{};
        timespec* limit = nullptr;
        if (until != INT64_MAX) {
            Nanoseconds left = std::max<Nanoseconds>(0, until - start);
            timeout.tv_sec = static_cast<time_t>(left / kSecond);
            timeout.tv_nsec = static_cast<long>(left % kSecond);
            limit = &timeout;
        }
        int ready = ppoll(fds.data(), fds.size(), limit, nullptr);
        ++wakeUps_;
        bool happened = false;
        if (ready > 0) {
            // Machine time is not moved here: a device stamps what it read by when it came,
            // which may be before now, and the pump moves the clock on.
            if (fds[0].revents != 0) {
                handleSignals();
                happened = true;
            }
            if (terminal && fds[1].revents != 0) {
                readTerminal(fds[1].revents);
                happened = true;
            }
            for (std::size_t i = firstWatch; i < fds.size(); ++i) {
                if (fds[i].revents == 0) continue;
                // An earlier handler may have dropped or replaced this watch.
                auto it = std::find_if(watches_.begin(), watches_.end(),
                                       [&](const Watch& w) { return w.fd == fds[i].fd; });
                if (it == watches_.end()) continue;
                FdHandler handler = it->handler;
                handler(fds[i].revents);
                happened = true;
            }
        }
        if (decoder_.holding() && now() >= decoder_.deadline()) {
            decoder_.expire(now());
            happened = true;
        }
        if (now() >= deadline) happened |= readHeld(deadline);
        if (happened || now() >= deadline) return;
    }
}

bool HostMachine::readHeld(Nanoseconds due) {
    std::vector<pollfd> fds;
    for (const Watch& w : watches_)
        if (w.heldUntil > due) fds.push_back({w.fd, w.events, 0});
    if (fds.empty() || ::poll(fds.data(), fds.size(), 0) <= 0) return false;
    // What is there now came before the event that is due: it is taken in just before it.
    heldReadAt_ = due - 1;
    bool read = false;
    for (const pollfd& p : fds) {
        if (p.revents == 0) continue;
        auto it = std::find_if(watches_.begin(), watches_.end(), [&](const Watch& w) { return w.fd == p.fd; });
        if (it == watches_.end()) continue;
        FdHandler handler = it->handler;
        handler(p.revents);
        read = true;
    }
    heldReadAt_ = INT64_MAX;
    return read;
}

void HostMachine::readTerminal(short revents) {
    std::uint8_t buffer[4096];
    ssize_t n = ::read(inputFd_, buffer, sizeof buffer);
    if (n > 0) {
        decoder_.feed(buffer, static_cast<std::size_t>(n), now());
        return;
    }
    bool nothingYet = n < 0 && (errno == EINTR || errno == EAGAIN);
    // End of input, a read error or a hang-up with nothing to read: the terminal is gone.
    if (!nothingYet || (revents & (POLLHUP | POLLERR | POLLNVAL))) loseTerminal();
}

void HostMachine::loseTerminal() {
    if (terminalLost_) return;
    terminalLost_ = true;
    requestExit(1);
}

void HostMachine::endOnQuit() { signals_->catchAlso(SIGQUIT); }

void HostMachine::handleSignals() {
    for (int signal : signals_->take()) {
        switch (signal) {
            case SIGINT: keyboard::ctrlBreak(); break;
            case SIGTERM:
            case SIGHUP:
            case SIGQUIT: requestExit(1); break;
            case SIGWINCH:
                if (screen_) {
                    screen_->updateSize();
                    repaint();
                }
                break;
            case SIGCONT:
                if (screen_) {
                    screen_->resume();
                    repaint();
                }
                break;
            default: break;
        }
    }
}

void HostMachine::present(bool force) {
    if (finished_) return;
    // The renderer compares every cell itself; the mark only spares a program with no screen
    // yet (the client, a program before its first text) a look at every cell at every wait.
    const bool changed = detail::takeVideoChanged();
    if (!screen_) {
        if (!changed || !screenShowsSomething(videoMemory())) return;
        startTerminal();
        force = true;
    }
    if (!force && presenter_.tooSoon(now())) return;
    render();
}

void HostMachine::render() { presenter_.show(now(), screen_->rows(), screen_->columns(), *screen_); }

void HostMachine::repaint() {
    presenter_.invalidate();
    render();
}

void HostMachine::startTerminal() {
    std::string error;
    if (!isatty(inputFd_) || !isatty(outputFd_))
        error = "для экрана нужен терминал: стандартный ввод и вывод должны быть терминалом";
    else if (charset_.choose(error))
        screen_ = CursesScreen::open(inputFd_, outputFd_, nullptr, error);
    if (!screen_) {
        writeFully(STDERR_FILENO, charset_.encode("zorvad: " + error + "\n"));
        terminate(kNoTerminalExit);
    }
    fallbackNote_ = screen_->fallbackNote();
    presenter_.invalidate();
}

void HostMachine::stopTerminal() {
    if (!screen_) return;
    closedBytes_ += screen_->bytesWritten();
    screen_->close();
    screen_.reset();
}

bool HostMachine::terminalActive() const { return screen_ != nullptr; }

std::uint64_t HostMachine::terminalBytes() const { return closedBytes_ + (screen_ ? screen_->bytesWritten() : 0); }

void HostMachine::speaker(bool on, int frequency) {
    if (bell_.rings(on, frequency) && screen_) screen_->bell();
}

void HostMachine::finish(int, std::string_view standardOutputUtf8) {
    std::string lastScreen = screen_ ? screenText(videoMemory()) : std::string();
    stopTerminal();
    finished_ = true;
    for (auto& release : releases_) release();
    writeFully(outputFd_, charset_.encode(lastScreen));
    writeFully(outputFd_, charset_.encode(standardOutputUtf8));
    if (!fallbackNote_.empty()) writeFully(STDERR_FILENO, charset_.encode("zorvad: " + fallbackNote_ + "\n"));
    fallbackNote_.clear();
}

void HostMachine::watch(int fd, short events, FdHandler handler) {
    for (Watch& w : watches_) {
        if (w.fd == fd) {
            w.events = events;
            w.handler = std::move(handler);
            return;
        }
    }
    watches_.push_back({fd, events, std::move(handler)});
}

void HostMachine::unwatch(int fd) {
    watches_.erase(std::remove_if(watches_.begin(), watches_.end(), [fd](const Watch& w) { return w.fd == fd; }),
                   watches_.end());
}

void HostMachine::hold(int fd, Nanoseconds until) {
    for (Watch& w : watches_)
        if (w.fd == fd) w.heldUntil = std::min(until, now() + wakeQuantum_);
}

void HostMachine::onFinish(std::function<void()> release) { releases_.push_back(std::move(release)); }

void HostMachine::beforeWait(std::function<void()> flush) { flushes_.push_back(std::move(flush)); }

}  // namespace pc::host
