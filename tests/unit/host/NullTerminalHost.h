// The real host machine for a device's test, its terminal /dev/null: installed as the machine's
// back end, the machine reset, for the test's life.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "pc/Machine.h"
#include "pc/host/posix/HostMachine.h"

namespace pc::host::testing {

class NullTerminalHostTest : public ::testing::Test {
protected:
    int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    HostMachine host{nullFd, nullFd};

    NullTerminalHostTest() {
        installBackend(&host);
        resetMachine();
    }
    ~NullTerminalHostTest() override {
        resetMachine();
        installBackend(nullptr);
        ::close(nullFd);
    }
};

}  // namespace pc::host::testing
