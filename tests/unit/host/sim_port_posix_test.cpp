// zorvad-sim's serial device: the same lock as the other two programs, so that root is kept out too.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "Pty.h"
#include "pc/host/SimPort.h"
#include "pc/host/posix/HostMachine.h"
#include "pc/host/posix/SerialDevice.h"
#include "pc/internal/Devices.h"

namespace pc::host {
namespace {

using testing::Pty;

// The program's own words (SerialDevice) and the simulator's, each with the system's reason.
constexpr const char* kBusy = "устройство занято другой программой";

// Another program's hold on a device: the lock, taken on a descriptor of its own.
class Holder {
public:
    explicit Holder(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    ~Holder() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool lock() { return fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0; }

private:
    int fd_;
};

TEST(SimPortDevice, ServesOnlyADeviceNobodyElseHolds) {
    struct Case {
        const char* what;
        bool heldByAnother;
        bool served;
    };
    const Case cases[] = {
        {"a free device", false, true},
        {"a device another program has locked", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pty pty;
        ASSERT_TRUE(pty.ok());
        Holder other(pty.path());
        if (c.heldByAnother) {
            ASSERT_TRUE(other.lock());
        }
        std::string error;
        std::unique_ptr<SimPort> port = SimPort::openDevice(pty.path(), 9600, error);
        EXPECT_EQ(port != nullptr, c.served) << error;
        if (!c.served) {
            EXPECT_EQ(error, pty.path() + ": " + kBusy);
            continue;
        }
        // Held by the simulator: another program's lock is refused until it lets go.
        EXPECT_FALSE(Holder(pty.path()).lock());
        port.reset();
        EXPECT_TRUE(Holder(pty.path()).lock());
    }
}

TEST(SimPortDevice, ADeviceTheSimulatorServesIsBusyForTheProgram) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    std::string error;
    std::unique_ptr<SimPort> port = SimPort::openDevice(pty.path(), 9600, error);
    ASSERT_NE(port, nullptr) << error;
    int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    {
        HostMachine host(nullFd, nullFd);
        installBackend(&host);
        SerialDevice device(host, pty.path());
        EXPECT_FALSE(device.present());
        EXPECT_EQ(device.problem(), kBusy);
        installBackend(nullptr);
    }
    ::close(nullFd);
}

}  // namespace
}  // namespace pc::host
