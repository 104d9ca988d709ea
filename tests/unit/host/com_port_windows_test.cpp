// COM port names and a port that cannot be had, on Windows.
#include <gtest/gtest.h>

#include <string>

#include "pc/Machine.h"
#include "pc/host/windows/HostMachine.h"
#include "pc/host/windows/SerialDevice.h"

namespace pc::host {
namespace {

TEST(ComPort, NamesBecomeTheDevicePathsCreateFileNeeds) {
    struct Case {
        const char* given;
        const char* path;
    };
    const Case cases[] = {
        {"COM1", "\\\\.\\COM1"},
        {"COM7", "\\\\.\\COM7"},
        {"com12", "\\\\.\\com12"},
        {"COM256", "\\\\.\\COM256"},
        {"\\\\.\\COM12", "\\\\.\\COM12"},
        {"COM0", "COM0"},
        {"COM", "COM"},
        {"COM1X", "COM1X"},
        {"NUL", "NUL"},
        {"C:\\line.txt", "C:\\line.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(comPortPath(c.given), c.path) << c.given;
}

TEST(ComPort, APortThatCannotBeOpenedIsNoLineAndSaysWhy) {
    struct Case {
        const char* name;
        const char* reason;
    };
    // COM97 relies on the test machine having no port of that number, while NUL does exist but is
    // not a serial line.
    const Case cases[] = {
        {"COM97", "нет такого порта"},
        {"NUL", "не последовательный порт"},
    };
    HostMachine host;
    installBackend(&host);
    for (const Case& c : cases) {
        SerialDevice device(host, c.name);
        EXPECT_FALSE(device.present()) << c.name;
        EXPECT_FALSE(device.isOpen()) << c.name;
        EXPECT_NE(device.problem().find(c.reason), std::string::npos) << c.name << ": " << device.problem();
        device.transmit(0x55);  // a silent line takes the byte and nothing happens
    }
    // Uninstalled while host is still alive, so the backend pointer does not outlive it.
    installBackend(nullptr);
}

}  // namespace
}  // namespace pc::host
