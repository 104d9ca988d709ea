// zorvad-sim: the controller simulator on a pty or a serial device.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/Version.h"
#include "pc/LongOptions.h"
#include "pc/host/Platform.h"
#include "pc/host/StandardStreams.h"
#include "sim/SimOptions.h"
#include "sim/Simulator.h"
#include "sim/Tap.h"
#include "sim/WireClock.h"

namespace {

// Covers a port that cannot be opened and a wait that fails later; bad options end with
// pc::kExitBadUsage instead.
constexpr int kFailure = 1;
// With no reply due, wake now and then all the same: dispensing goes on with the clock.
constexpr std::int64_t kIdleWakeNs = 250'000'000;

// Prints one frame per line on stderr, so stdout stays free for the pty path. Both t and start are
// nanoseconds of the same steady clock: a difference of 1,500,000,000 prints as 1.500000.
void traceFrame(std::int64_t start, sim::Simulator::TraceKind kind, sim::Nanoseconds t,
                const std::vector<std::uint8_t>& bytes) {
    // Indexed by the numeric value of TraceKind, so the order here must match the enumerators, and
    // a new kind needs a label of its own.
    static constexpr const char* kLabels[] = {"in  ", "out ", "skip"};
    std::string line;
    // A space, two hex digits and the terminator take four bytes.
    char cell[8];
    for (std::uint8_t b : bytes) {
        std::snprintf(cell, sizeof cell, " %02X", b);
        line += cell;
    }
    const double seconds = static_cast<double>(t - start) / 1e9;
    std::fprintf(stderr, "%10.6f %s%s\n", seconds, kLabels[static_cast<int>(kind)], line.c_str());
}

// Opens the ports, then loops until a stop or a failure: send what is due, sleep until the next
// output time or new input, feed that input to the simulator. The result is the process's exit
// code.
int serve(const sim::SimOptions& options) {
    pc::host::catchStopSignals();
    std::string error;
    std::unique_ptr<pc::host::SimPort> port = options.device.empty()
                                                  ? pc::host::SimPort::createPty(options.pty, options.baud, error)
                                                  : pc::host::SimPort::openDevice(options.device, options.baud, error);
    if (!port) {
        std::fprintf(stderr, "zorvad-sim: %s\n", error.c_str());
        return kFailure;
    }

    std::unique_ptr<pc::host::SimPort> tapPort;
    if (!options.tap.empty()) {
        tapPort = pc::host::SimPort::createPty(options.tap, options.baud, error);
        if (!tapPort) {
            std::fprintf(stderr, "zorvad-sim: --tap %s: %s\n", options.tap.c_str(), error.c_str());
            return kFailure;
        }
    }
    // Holds tapPort by reference, so tapPort must be declared first and outlive the tap. Without
    // --tap the pointer stays null and the bytes are dropped here.
    sim::Tap tap([&tapPort](const std::vector<std::uint8_t>& bytes) {
        if (tapPort) tapPort->offer(bytes);
    });

    sim::Simulator simulator(options.controllers.empty() ? sim::defaultLine() : options.controllers, options.baud);
    simulator.setEcho(options.echo);
    const std::int64_t start = pc::host::steadyNow();
    if (options.verbose)
        simulator.setTrace([start](sim::Simulator::TraceKind kind, sim::Nanoseconds t,
                                   const std::vector<std::uint8_t>& bytes) { traceFrame(start, kind, t, bytes); });

    // Only an unnamed pty has a path the caller cannot know beforehand. It goes to stdout alone
    // and is flushed at once, because the loop below may run for a long time and a script may be
    // waiting for it.
    if (options.device.empty() && options.pty.empty()) {
        std::printf("%s\n", port->path().c_str());
        std::fflush(stdout);
    }
    std::fprintf(stderr, "zorvad-sim: %s%s%s, %d baud, %zu controllers\n",
                 options.pty.empty() ? "" : options.pty.c_str(), options.pty.empty() ? "" : " -> ",
                 port->path().c_str(), options.baud,
                 options.controllers.empty() ? sim::defaultLine().size() : options.controllers.size());

    // On a pty the master's bytes come as fast as it writes them; a real device's UART has
    // already paced them.
    const bool paceInput = options.device.empty();
    // One clock for the whole run, outside the loop, so pacing carries over from one batch of
    // input to the next.
    sim::WireClock wire(options.baud);
    std::vector<std::uint8_t> input;
    std::vector<std::uint8_t> output;
    std::vector<std::uint8_t> onWire;  // the echo goes back to the master only, the wire carries the request once
    for (;;) {
        const std::int64_t now = pc::host::steadyNow();
        output.clear();
        onWire.clear();
        for (const auto& timed : simulator.takeOutput(now)) {
            output.push_back(timed.byte);
            if (!timed.echo) onWire.push_back(timed.byte);
        }
        if (!output.empty()) port->write(output);  // a reply nobody takes is lost, as on a wire
        tap.passed(onWire);

        const std::optional<sim::Nanoseconds> due = simulator.nextOutputTime();
        // An absolute time on the steady clock, not a duration. With nothing due it lies 250 ms
        // after now.
        const std::int64_t deadline = due ? *due : now + kIdleWakeNs;
        input.clear();
        const pc::host::SimPort::Wait result = port->wait(deadline, input);
        const std::int64_t arrived = pc::host::steadyNow();
        tap.passed(input);
        // Input is handed over before the result is looked at, so bytes that came with a wait are
        // not skipped. The whole batch shares one arrival time, taken after the wait.
        for (std::uint8_t b : input) simulator.receive(b, paceInput ? wire.arrival(arrived) : arrived);
        if (result == pc::host::SimPort::Wait::Stop) return 0;
        if (result == pc::host::SimPort::Wait::Failed) {
            std::fprintf(stderr, "zorvad-sim: %s\n", port->problem().c_str());
            return kFailure;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    pc::host::prepareStandardStreams();
    sim::SimOptions options;
    // Options are settled before any port is opened; with both flags given, help wins over
    // version.
    if (const auto error = sim::parseSimOptions(argc, argv, options)) {
        std::fputs(pc::usageErrorText("zorvad-sim", *error).c_str(), stderr);
        return pc::kExitBadUsage;
    }
    if (options.help) {
        pc::host::writeText(stdout, sim::simUsage());
        return 0;
    }
    if (options.version) {
        pc::host::writeText(stdout, zorvad::versionText("zorvad-sim"));
        return 0;
    }
    return serve(options);
}
