#include "pc/host/ChildLines.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace pc::host {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kNotStarted = 127;
constexpr int kKilledBase = 128;

// The handler gets no context of its own, so it finds the pipe here; this allows one run at a
// time.
int signalWriteFd = -1;

// Only what a process sent is passed on: the terminal's signals go to the whole group.
void onStopSignal(int signal, siginfo_t* info, void*) {
    // kill() gives SI_USER, which is 0 and passes; a Ctrl-C from the terminal has a positive code
    // and stops here.
    if (info == nullptr || info->si_code > 0) return;
    const unsigned char number = static_cast<unsigned char>(signal);
    // The write may change errno under the code that was interrupted, which may be about to test
    // it.
    const int saved = errno;
    [[maybe_unused]] const ssize_t n = ::write(signalWriteFd, &number, 1);
    errno = saved;
}

// `child` indexes the argument lists, `fd` is -1 once closed, and `pending` holds a line still
// without its newline.
struct Stream {
    std::size_t child;
    bool error;
    int fd;
    std::string pending;
};

// One child on `out` and `err`, ending with this process: the death signal is set in the child
// itself, and a parent already gone before it was set (the child's parent is then another) ends
// it at once. Only async-signal-safe calls between fork and exec.
pid_t startChild(char* const* argv, int out, int err) {
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent) ::_exit(kNotStarted);
    if (::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0) ::_exit(kNotStarted);
    ::execv("/proc/self/exe", argv);
    ::_exit(kNotStarted);
}

// The signal's name as the shell has it ("SIGKILL").
std::string signalName(int signal) {
    const char* abbreviation = ::sigabbrev_np(signal);
    return abbreviation != nullptr ? std::string("SIG") + abbreviation : std::to_string(signal);
}

}  // namespace

std::vector<int> runChildLines(const std::vector<std::vector<std::string>>& arguments, const ChildOutput& output,
                               const ChildEnded& ended) {
    int signalPipe[2];
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return std::vector<int>(arguments.size(), kNotStarted);
    signalWriteFd = signalPipe[1];
    struct sigaction catcher {};
    catcher.sa_sigaction = onStopSignal;
    catcher.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&catcher.sa_mask);
    struct sigaction saved[std::size(kStopSignals)];
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &catcher, &saved[i]);
    // A lost reader and a file at its size limit show as failed writes.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction savedPipe {};
    struct sigaction savedSize {};
    sigaction(SIGPIPE, &ignore, &savedPipe);
    sigaction(SIGXFSZ, &ignore, &savedSize);

    std::vector<pid_t> pids(arguments.size(), -1);
    std::vector<int> codes(arguments.size(), kNotStarted);
    std::vector<Stream> streams;
    for (std::size_t child = 0; child < arguments.size(); ++child) {
        int out[2], err[2];
        if (::pipe2(out, O_CLOEXEC) != 0) continue;
        if (::pipe2(err, O_CLOEXEC) != 0) {
            ::close(out[0]);
            ::close(out[1]);
            continue;
        }
        std::vector<char*> argv;
        for (const std::string& a : arguments[child]) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (const pid_t pid = startChild(argv.data(), out[1], err[1]); pid > 0) pids[child] = pid;
        ::close(out[1]);
        ::close(err[1]);
        streams.push_back({child, false, out[0], {}});
        streams.push_back({child, true, err[0], {}});
    }

    auto passOn = [&](Stream& s, bool over) {
        for (std::size_t end; (end = s.pending.find('\n')) != std::string::npos; s.pending.erase(0, end + 1))
            output(s.child, s.error, s.pending.substr(0, end));
        if (over && !s.pending.empty()) output(s.child, s.error, s.pending);
    };
    // A child whose output and error have both ended has ended too (or is about to): reaped at
    // once, so that none stays a zombie and its end is told while the others go on.
    auto reap = [&](std::size_t child) {
        for (const Stream& s : streams)
            if (s.child == child && s.fd >= 0) return;
        if (pids[child] <= 0) return;
        int status = 0;
        while (::waitpid(pids[child], &status, 0) < 0 && errno == EINTR) {
        }
        pids[child] = -1;
        const bool killed = WIFSIGNALED(status);
        codes[child] = killed ? kKilledBase + WTERMSIG(status) : WEXITSTATUS(status);
        if (ended) ended(child, codes[child], killed ? signalName(WTERMSIG(status)) : std::string());
    };
    for (;;) {
        std::vector<pollfd> fds{{signalPipe[0], POLLIN, 0}};
        for (const Stream& s : streams)
            if (s.fd >= 0) fds.push_back({s.fd, POLLIN, 0});
        if (fds.size() == 1) break;
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) {
            unsigned char signals[16];
            for (ssize_t n; (n = ::read(signalPipe[0], signals, sizeof signals)) > 0;)
                for (ssize_t i = 0; i < n; ++i)
                    for (pid_t pid : pids)
                        if (pid > 0) ::kill(pid, signals[i]);
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            for (Stream& s : streams) {
                if (s.fd != fds[i].fd) continue;
                char buffer[4096];
                const ssize_t n = ::read(s.fd, buffer, sizeof buffer);
                if (n > 0) {
                    s.pending.append(buffer, static_cast<std::size_t>(n));
                    passOn(s, false);
                } else if (n == 0 || errno != EINTR) {
                    passOn(s, true);
                    ::close(s.fd);
                    s.fd = -1;
                    reap(s.child);
                }
            }
        }
    }
    for (std::size_t child = 0; child < pids.size(); ++child) reap(child);
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &saved[i], nullptr);
    sigaction(SIGPIPE, &savedPipe, nullptr);
    sigaction(SIGXFSZ, &savedSize, nullptr);
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalWriteFd = -1;
    return codes;
}

}  // namespace pc::host
