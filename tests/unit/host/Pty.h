// A pseudo-terminal for the host tests: the test holds the master, the code under test the slave.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace pc::host::testing {

class Pty {
public:
    // With `keepSlave` the slave stays open here too (a terminal the code is handed as an fd).
    explicit Pty(bool keepSlave = false) {
        char name[128] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) return;
        path_ = name;
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        if (!keepSlave) {
            ::close(slave_);
            slave_ = -1;
        }
    }
    ~Pty() {
        closeMaster();
        if (slave_ >= 0) ::close(slave_);
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    bool ok() const { return master_ >= 0; }
    int master() const { return master_; }
    int slave() const { return slave_; }
    const std::string& path() const { return path_; }

    void closeMaster() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }
    void setSize(int rows, int columns) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        ioctl(master_, TIOCSWINSZ, &size);
    }
    void send(std::string_view bytes) { [[maybe_unused]] ssize_t n = ::write(master_, bytes.data(), bytes.size()); }
    // What the slave side wrote: waits up to `firstMs` for something, then until it is quiet.
    std::string receive(int firstMs = 500, int quietMs = 30) {
        std::string got;
        int timeout = firstMs;
        for (;;) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, timeout) <= 0) break;
            char buffer[4096];
            ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
            timeout = quietMs;
        }
        return got;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

}  // namespace pc::host::testing
