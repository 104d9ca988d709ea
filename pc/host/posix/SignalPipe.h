// Signals into the event loop: each handler only writes its number into a pipe that wait() polls.
#pragma once

#include <csignal>
#include <vector>

namespace pc::host {

// Catches SIGINT, SIGTERM, SIGHUP, SIGWINCH and SIGCONT, and ignores SIGPIPE, SIGXFSZ and SIGTSTP, for as
// long as it lives; the handlers that were there before come back after. One at a time. SIGINT,
// SIGTERM and SIGHUP inherited as ignored stay ignored.
class SignalPipe {
public:
    SignalPipe();
    ~SignalPipe();
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    // Catches `signal` too, from now on, unless it was inherited as ignored; put back with the rest.
    void catchAlso(int signal);

    // Readable when a signal has come.
    int fd() const { return readFd_; }
    // The signals that came since the last call, in order.
    std::vector<int> take();

private:
    int readFd_ = -1;
    int writeFd_ = -1;
    struct Extra {
        int signal;
        struct sigaction previous;
    };
    std::vector<Extra> extra_;
};

}  // namespace pc::host
