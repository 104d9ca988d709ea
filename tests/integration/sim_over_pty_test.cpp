// The whole serial path for real: the driver and the host serial device on one end of a pty,
// the zorvad-sim program on the other.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "base/Settings.h"
#include "link/Commands.h"
#include "link/SerialDriver.h"
#include "link/TimerHook.h"
#include "modes/SystemReset.h"
#include "pc/Machine.h"
#include "pc/Serial.h"
#include "pc/host/posix/HostMachine.h"
#include "pc/host/posix/SerialDevice.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// zorvad-sim on a new pty linked at `link`; SIGTERM ends it and removes the link.
class SimProgram {
public:
    SimProgram(const fs::path& link, const std::string& baud) : link_(link) {
        pid_ = fork();
        if (pid_ == 0) {
            int devNull = ::open("/dev/null", O_RDWR);
            dup2(devNull, 0);
            dup2(devNull, 1);
            dup2(devNull, 2);
            execl(ZORVAD_SIM_BINARY, "zorvad-sim", "--pty", link.c_str(), "--baud", baud.c_str(), "--controller",
                  "1:vegur30,step=10", "--controller", "2:plain", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Waiting for another process to make its pty is real time, not machine time.
        for (int i = 0; i < 500 && !fs::exists(link_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~SimProgram() { stop(); }
    bool ready() const { return fs::exists(link_); }
    int stop() {
        if (pid_ <= 0) return status_;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return status_;
    }

private:
    fs::path link_;
    pid_t pid_ = 0;
    int status_ = -1;
};

class SimOverPty : public ::testing::TestWithParam<int> {
protected:
    coretest::TempDir temp;
    fs::path dir = temp.path();
};

int speedCodeFor(int baud) { return baud == 4800 ? 1 : baud == 2400 ? 2 : baud == 19200 ? 3 : 0; }

TEST_P(SimOverPty, CommandsReachTheControllerAndItsAnswersComeBack) {
    const int baud = GetParam();
    SimProgram sim(dir / "tty", std::to_string(baud));
    ASSERT_TRUE(sim.ready());
    {
        int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        pc::host::HostMachine host{nullFd, nullFd};
        pc::installBackend(&host);
        pc::resetMachine();
        zorvad::resetSystemState();
        pc::host::SerialDevice device(host, (dir / "tty").string());
        pc::attachLine(pc::kCom1, &device);
        zorvad::settings.speedCode = speedCodeFor(baud);
        zorvad::hookTimer(1);
        ASSERT_EQ(zorvad::openPort(), 0);

        EXPECT_EQ(zorvad::cmdTest(1), 0);
        EXPECT_EQ(zorvad::stateChar, '5');
        zorvad::doseToSend = 12345;
        EXPECT_EQ(zorvad::cmdDose(1, 1), 0);
        EXPECT_EQ(zorvad::deliveredDose, 12340);  // rounded down to the controller's step
        EXPECT_EQ(zorvad::cmdTest(1), 0);
        EXPECT_EQ(zorvad::stateChar, '1');
        EXPECT_EQ(zorvad::cmdExtendedTest(2), 2);  // a plain controller refuses the extended test
        EXPECT_EQ(zorvad::cmdTest(3), 10);         // nobody at address 3
        EXPECT_EQ(zorvad::cmdReset(1), 0);

        zorvad::closePort();
        zorvad::hookTimer(0);
        pc::attachLine(pc::kCom1, nullptr);
        pc::resetMachine();
        pc::installBackend(nullptr);
        ::close(nullFd);
    }
    EXPECT_EQ(sim.stop(), 0);
    EXPECT_FALSE(fs::exists(dir / "tty"));
}

INSTANTIATE_TEST_SUITE_P(Speeds, SimOverPty, ::testing::Values(9600, 19200, 2400));

}  // namespace
