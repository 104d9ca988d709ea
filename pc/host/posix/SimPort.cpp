#include "pc/host/SimPort.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>

#include "pc/host/posix/ErrnoText.h"
#include "pc/host/posix/LineModes.h"
#include "pc/host/posix/WriteAll.h"

namespace pc::host {

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void onStopSignal(int) { stopSignal = 1; }

// SIGQUIT too: Ctrl-\ must not leave the --pty link behind.
constexpr std::array kStopSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// While nobody has the pty's slave open, its master reports a hang-up at once; look again this often.
constexpr std::int64_t kHangUpRecheckNs = 20'000'000;
// How long a write may wait for the other side to make room.
constexpr int kWriteWaitMs = 100;

std::string systemError(const std::string& what) { return what + ": " + errnoText(errno); }

// Raw 8N1, no flow control, no echo, reads that never block.
bool makeRaw(int fd, int baud, std::string& error) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        error = systemError("tcgetattr");
        return false;
    }
    setLineModes(t, baud, kLine8N1);
    t.c_cc[VMIN] = 0;
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        error = systemError("tcsetattr");
        return false;
    }
    return true;
}

timespec toTimespec(std::int64_t ns) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    return ts;
}

// The signal mask to wait with: the stop signals let through, and only there.
sigset_t waitMask() {
    sigset_t mask;
    sigprocmask(SIG_SETMASK, nullptr, &mask);
    for (int s : kStopSignals) sigdelset(&mask, s);
    return mask;
}

// The link's full name, also before the link exists: its folder resolved, its own name kept.
std::string fullLinkName(const std::string& linkPath) {
    const std::size_t slash = linkPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : linkPath.substr(0, slash);
    const std::string name = slash == std::string::npos ? linkPath : linkPath.substr(slash + 1);
    char* resolved = realpath(folder.c_str(), nullptr);
    if (resolved == nullptr) return linkPath;
    std::string full = resolved;
    std::free(resolved);
    return (full == "/" ? "" : full) + "/" + name;
}

// One zorvad-sim a link path: an abstract socket named for the path, held while the instance
// lives and gone with it, however it ends. Returns the socket, or -1 with the reason.
int claimLink(const std::string& linkPath, std::string& error) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string name = "zorvad-sim:" + fullLinkName(linkPath);
    if (name.size() >= sizeof address.sun_path - 1)
        name = "zorvad-sim#" + std::to_string(std::hash<std::string>{}(name));
    std::memcpy(address.sun_path + 1, name.data(), name.size());  // sun_path[0] 0: the abstract namespace
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = systemError("socket");
        return -1;
    }
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 && listen(fd, 4) == 0) return fd;
    if (errno != EADDRINUSE) {
        error = systemError(linkPath + ": ссылка не занимается");
        close(fd);
        return -1;
    }
    close(fd);
    // Ask the live one who it is.
    pid_t pid = 0;
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe >= 0) {
        ucred peer{};
        socklen_t size = sizeof peer;
        if (connect(probe, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
            getsockopt(probe, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.pid > 0)
            pid = peer.pid;
        close(probe);
    }
    if (pid == getpid()) {
        error = linkPath + " - этот же путь у этого же имитатора (--pty и --tap должны различаться)";
        return -1;
    }
    error = linkPath + " обслуживает другой запущенный zorvad-sim" +
            (pid > 0 ? " (pid " + std::to_string(pid) + ")" : std::string()) +
            "; остановите его или укажите другой путь";
    return -1;
}

}  // namespace

struct SimPort::Handles {
    int fd = -1;
    int claim = -1;  // held while this instance serves linkPath
    bool pty = false;
    std::string linkPath;
};

SimPort::SimPort() : handles_(std::make_unique<Handles>()) {}

std::int64_t steadyNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int s : kStopSignals) {
        struct sigaction inherited {};
        sigaction(s, nullptr, &inherited);
        if (inherited.sa_handler == SIG_IGN) continue;  // ignored by the parent (nohup): stays so
        sigaction(s, &action, nullptr);
        sigaddset(&blocked, s);
    }
    // Delivered only inside wait(), so a signal can never slip in between a check and a sleep.
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    // A lost reader and a file at its size limit show as failed writes.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

bool stopRequested() { return stopSignal != 0; }

std::unique_ptr<SimPort> SimPort::createPty(const std::string& linkPath, int baud, std::string& error,
                                            const LinkRefusal& refusal) {
    std::unique_ptr<SimPort> port(new SimPort);
    Handles& h = *port->handles_;
    h.pty = true;
    h.fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (h.fd < 0) {
        error = systemError("posix_openpt");
        return nullptr;
    }
    char name[256];
    if (grantpt(h.fd) != 0 || unlockpt(h.fd) != 0 || ptsname_r(h.fd, name, sizeof name) != 0) {
        error = systemError("pty");
        return nullptr;
    }
    port->path_ = name;
    // Raw from the start, so that a client that does not set the line up itself gets no echo.
    const int slave = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave < 0) {
        error = systemError(port->path_);
        return nullptr;
    }
    const bool raw = makeRaw(slave, baud, error);
    close(slave);
    if (!raw) return nullptr;

    if (!linkPath.empty()) {
        h.claim = claimLink(linkPath, error);
        if (h.claim < 0) return nullptr;
        // The path is ours now: what is there goes only when it may.
        if (std::string why = refusal ? refusal() : std::string(); !why.empty()) {
            error = why;
            return nullptr;
        }
        struct stat st {};
        if (lstat(linkPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(linkPath.c_str());
        if (symlink(port->path_.c_str(), linkPath.c_str()) != 0) {
            error = systemError(linkPath);
            return nullptr;
        }
        h.linkPath = linkPath;
    }
    return port;
}

std::unique_ptr<SimPort> SimPort::openDevice(const std::string& device, int baud, std::string& error) {
    std::unique_ptr<SimPort> port(new SimPort);
    port->path_ = device;
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = systemError(device);
        return nullptr;
    }
    auto fail = [&](const std::string& why) {
        close(fd);
        error = why;
        return nullptr;
    };
    if (!isatty(fd)) return fail(device + ": не последовательное устройство");
    // The lock zorvad and zorvad-cli take: TIOCEXCL alone does not keep out root.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(errno == EWOULDBLOCK ? device + ": " + deviceErrnoText(EBUSY) : systemError(device));
    if (ioctl(fd, TIOCEXCL) != 0) return fail(systemError(device));
    port->handles_->fd = fd;
    if (!makeRaw(fd, baud, error)) {
        error = device + ": " + error;
        return nullptr;
    }
    tcflush(fd, TCIOFLUSH);
    return port;
}

SimPort::~SimPort() {
    if (!handles_->linkPath.empty()) {
        // Only our own link: someone may have put another one there meanwhile.
        char target[512];
        const ssize_t n = readlink(handles_->linkPath.c_str(), target, sizeof target - 1);
        if (n >= 0 && std::string(target, static_cast<std::size_t>(n)) == path_) unlink(handles_->linkPath.c_str());
    }
    if (handles_->fd >= 0) {
        if (!handles_->pty) ioctl(handles_->fd, TIOCNXCL);
        close(handles_->fd);
    }
    if (handles_->claim >= 0) close(handles_->claim);
}

SimPort::Wait SimPort::wait(std::int64_t deadline, std::vector<std::uint8_t>& input) {
    const sigset_t mask = waitMask();
    bool hungUp = false;
    for (;;) {
        if (stopRequested()) return Wait::Stop;
        const std::int64_t now = steadyNow();
        // Past the deadline the poll still takes what is there, without waiting.
        std::int64_t timeout = deadline > now ? deadline - now : 0;
        if (hungUp && timeout > kHangUpRecheckNs) timeout = kHangUpRecheckNs;
        const timespec ts = toTimespec(timeout);
        pollfd pfd{handles_->fd, POLLIN, 0};
        const int n = ppoll(hungUp ? nullptr : &pfd, hungUp ? 0 : 1, &ts, &mask);
        if (n < 0) {
            if (errno == EINTR) continue;
            problem_ = systemError("poll");
            return Wait::Failed;
        }
        if (hungUp) {
            hungUp = false;
            if (steadyNow() >= deadline) return Wait::Timeout;
            continue;
        }
        if (n == 0) return Wait::Timeout;
        bool got = false;
        if (pfd.revents & POLLIN) {
            std::uint8_t buffer[512];
            for (;;) {
                const ssize_t r = read(handles_->fd, buffer, sizeof buffer);
                if (r > 0) {
                    input.insert(input.end(), buffer, buffer + r);
                    got = true;
                    continue;
                }
                if (r < 0 && errno == EINTR) continue;
                if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
                if (r < 0 && errno == EIO && handles_->pty) break;  // the slave side was closed
                if (r == 0 && handles_->pty) break;
                problem_ = r == 0 ? path_ + ": конец файла" : systemError(path_);
                return Wait::Failed;
            }
        }
        if (got) return Wait::Input;
        if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL | POLLIN)) {
            if (!handles_->pty) {
                problem_ = path_ + ": устройство отключилось";
                return Wait::Failed;
            }
            hungUp = true;  // nobody on the other side yet: wait, and look again
        }
    }
}

bool SimPort::write(const std::vector<std::uint8_t>& bytes) {
    return writeAll(handles_->fd, bytes.data(), bytes.size(), kWriteWaitMs);
}

bool SimPort::offer(const std::vector<std::uint8_t>& bytes) {
    return writeAll(handles_->fd, bytes.data(), bytes.size(), 0);
}

}  // namespace pc::host
