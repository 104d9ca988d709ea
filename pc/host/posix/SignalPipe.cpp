// The self-pipe: async-signal-safe handlers that leave the work to the one thread.
#include "pc/host/posix/SignalPipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace pc::host {
namespace {

constexpr std::array<int, 5> kCaught = {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGCONT};

volatile sig_atomic_t writeFd = -1;
std::array<struct sigaction, kCaught.size()> previous{};
// SIGPIPE: a closed output shows as a failed write. SIGXFSZ: so does a file at its size limit
// (EFBIG, handled as a full disk is). SIGTSTP: like the DOS program, this one is not suspended
// (Ctrl-Z is a key), and ncurses must not take the terminal away behind our back.
constexpr std::array<int, 3> kIgnored = {SIGPIPE, SIGXFSZ, SIGTSTP};
std::array<struct sigaction, kIgnored.size()> previousIgnored{};

extern "C" void onSignal(int signal) {
    int saved = errno;
    unsigned char number = static_cast<unsigned char>(signal);
    if (writeFd >= 0) {
        // A full pipe already holds enough news; the byte may go.
        [[maybe_unused]] ssize_t n = ::write(writeFd, &number, 1);
    }
    errno = saved;
}

}  // namespace

SignalPipe::SignalPipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    readFd_ = fds[0];
    writeFd_ = fds[1];
    writeFd = writeFd_;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kCaught.size(); ++i) {
        sigaction(kCaught[i], nullptr, &previous[i]);
        // A signal the parent ignores stays ignored, as shells expect of the programs they start.
        if (previous[i].sa_handler == SIG_IGN && kCaught[i] != SIGWINCH && kCaught[i] != SIGCONT) continue;
        sigaction(kCaught[i], &action, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (std::size_t i = 0; i < kIgnored.size(); ++i) sigaction(kIgnored[i], &ignore, &previousIgnored[i]);
}

void SignalPipe::catchAlso(int signal) {
    if (readFd_ < 0) return;
    Extra extra{signal, {}};
    sigaction(signal, nullptr, &extra.previous);
    if (extra.previous.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
    extra_.push_back(extra);
}

SignalPipe::~SignalPipe() {
    if (readFd_ < 0) return;
    for (auto it = extra_.rbegin(); it != extra_.rend(); ++it) sigaction(it->signal, &it->previous, nullptr);
    for (std::size_t i = 0; i < kCaught.size(); ++i) sigaction(kCaught[i], &previous[i], nullptr);
    for (std::size_t i = 0; i < kIgnored.size(); ++i) sigaction(kIgnored[i], &previousIgnored[i], nullptr);
    if (writeFd == writeFd_) writeFd = -1;
    ::close(writeFd_);
    ::close(readFd_);
}

std::vector<int> SignalPipe::take() {
    std::vector<int> signals;
    if (readFd_ < 0) return signals;
    unsigned char buffer[64];
    for (;;) {
        ssize_t n = ::read(readFd_, buffer, sizeof buffer);
        if (n > 0) {
            signals.insert(signals.end(), buffer, buffer + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    return signals;
}

}  // namespace pc::host
