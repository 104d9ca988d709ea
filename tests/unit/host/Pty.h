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
    // What the slave side wrote. With the slave held here: everything written so far, exactly, for
    // a mark written behind it comes out after all of it, however long a busy machine takes to
    // carry it. Otherwise: whatever comes within `firstMs`, then until it is quiet.
    std::string receive(int firstMs = kPatienceMs, int quietMs = 30) {
        if (slave_ >= 0) return receiveUpToMark();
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

    // Far longer than any wait on a working machine, however busy.
    static constexpr int kPatienceMs = 30000;

private:
    std::string receiveUpToMark() {
        static constexpr std::string_view kMark = "\x1b[zorvad-test-mark]";
        [[maybe_unused]] ssize_t written = ::write(slave_, kMark.data(), kMark.size());
        std::string got;
        for (;;) {
            std::size_t at = got.find(kMark);
            if (at != std::string::npos) return got.erase(at, kMark.size());
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, kPatienceMs) <= 0) return got;
            char buffer[4096];
            ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) return got;
            got.append(buffer, static_cast<std::size_t>(n));
        }
    }

    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};

}  // namespace pc::host::testing
