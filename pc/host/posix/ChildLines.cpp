/*
 * Runs several copies of the current executable at once, hands their output on line by line and
 * returns one exit code per argument list. Each child writes into two pipes, which a single poll
 * loop reads into per-stream buffers. The signal handler only writes a signal's number into
 * another pipe, which wakes the same loop to send it to the children. Once the output pipes have
 * closed, the children are waited for and the previous signal handling is put back.
 */
#include "pc/host/ChildLines.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

extern char** environ;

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

}  // namespace

std::vector<int> runChildLines(const std::vector<std::vector<std::string>>& arguments, const ChildOutput& output) {
    int signalPipe[2];
    // Non-blocking, so the handler cannot hang on a full pipe and the loop that empties it ends.
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return std::vector<int>(arguments.size(), kNotStarted);
    signalWriteFd = signalPipe[1];
    struct sigaction catcher {};
    catcher.sa_sigaction = onStopSignal;
    catcher.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&catcher.sa_mask);
    struct sigaction saved[std::size(kStopSignals)];
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &catcher, &saved[i]);
    struct sigaction ignorePipe {};
    ignorePipe.sa_handler = SIG_IGN;
    struct sigaction savedPipe {};
    sigaction(SIGPIPE, &ignorePipe, &savedPipe);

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
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The duplicates lose close-on-exec while the originals keep it. No child holds another's
        // write end, which would delay that stream's end.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        std::vector<char*> argv;
        for (const std::string& a : arguments[child]) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ) == 0) pids[child] = pid;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        // Added even when the spawn failed: with the write ends closed, the first read finds the
        // end, and the code stays 127.
        streams.push_back({child, false, out[0], {}});
        streams.push_back({child, true, err[0], {}});
    }

    auto passOn = [&](Stream& s, bool ended) {
        // "ab\ncd" passes on "ab" and keeps "cd" until its newline or the stream's end.
        for (std::size_t end; (end = s.pending.find('\n')) != std::string::npos; s.pending.erase(0, end + 1))
            output(s.child, s.error, s.pending.substr(0, end));
        if (ended && !s.pending.empty()) output(s.child, s.error, s.pending);
    };
    for (;;) {
        std::vector<pollfd> fds{{signalPipe[0], POLLIN, 0}};
        for (const Stream& s : streams)
            if (s.fd >= 0) fds.push_back({s.fd, POLLIN, 0});
        // Only the signal pipe is left, so every stream has ended.
        if (fds.size() == 1) break;
        // After EINTR the revents are still zero, so this pass does nothing and the next poll sees
        // the handler's byte.
        if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) {
            unsigned char signals[16];
            for (ssize_t n; (n = ::read(signalPipe[0], signals, sizeof signals)) > 0;)
                for (ssize_t i = 0; i < n; ++i)
                    for (pid_t pid : pids)
                        if (pid > 0) ::kill(pid, signals[i]);
        }
        for (std::size_t i = 1; i < fds.size(); ++i) {
            // A hang-up without data counts too; the read then returns 0 and closes the stream.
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
                }
            }
        }
    }
    // Reaping waits until after the loop, so a pid signalled there cannot have passed to another
    // process.
    for (std::size_t child = 0; child < pids.size(); ++child) {
        if (pids[child] <= 0) continue;
        int status = 0;
        while (::waitpid(pids[child], &status, 0) < 0 && errno == EINTR) {
        }
        // A child ended by SIGTERM, 15, gives 128 + 15 = 143.
        codes[child] = WIFEXITED(status) ? WEXITSTATUS(status) : kKilledBase + WTERMSIG(status);
    }
    // Handlers go back before the pipe closes, so none writes to a closed descriptor.
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) sigaction(kStopSignals[i], &saved[i], nullptr);
    sigaction(SIGPIPE, &savedPipe, nullptr);
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalWriteFd = -1;
    return codes;
}

}  // namespace pc::host
