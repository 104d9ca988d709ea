#include "pc/host/LineMachine.h"

#include "pc/Machine.h"
#include "pc/host/HostOptions.h"
#include "pc/host/Platform.h"

namespace pc::host {

namespace {

// Whatever ends the body: the line and the machine go, in that order.
struct Installed {
    explicit Installed(HostMachine& host) { installBackend(&host); }
    ~Installed() {
        attachLine(kCom1, nullptr);
        installBackend(nullptr);
    }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;
};

}  // namespace

int runOnLineMachine(const std::string& device, Nanoseconds wakeQuantum, const BuiltInLine& builtIn,
                     const std::function<int()>& body) {
    // No terminal of its own: the host machine never shows a screen, as the client draws none.
    HostMachine host;
    if (wakeQuantum > 0) host.setWakeQuantum(wakeQuantum);
    host.endOnQuit();
    std::shared_ptr<Line> line;
    const Installed installed(host);
    resetMachine();
    if (device.empty()) {
        // No line at all: a capture read back or converted.
    } else if (device == kSimulatorDevice && builtIn) {
        line = builtIn();
    } else {
        line = std::make_shared<SerialDevice>(host, device);
    }
    attachLine(kCom1, line.get());
    return body();
}

}  // namespace pc::host
