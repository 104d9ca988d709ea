// zorvad-sim: the controller simulator on a pty or a serial device.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/Version.h"
#include "pc/LongOptions.h"
#include "pc/host/Platform.h"
#include "pc/host/ProgramArguments.h"
#include "pc/host/StandardStreams.h"
#include "sim/FrameTrace.h"
#include "sim/PtyLink.h"
#include "sim/Replay.h"
#include "sim/SimOptions.h"
#include "sim/SimServer.h"

namespace {

using pc::host::SimPort;

// Exit code when the port, the tap or the replay file cannot be set up, and when the port fails
// during serving.
constexpr int kFailure = 1;
// The trace could not be written (a full disk, a file at its size limit), as zorvad-cli's files.
constexpr int kTraceLost = 3;

// The host's port as the serving loop's end of the wire; a trace that can no longer be written
// ends the serving as a stop does.
class PortEnd final : public sim::LineEnd {
public:
    // Holds references only. serve() declares the port and the trace before the PortEnd, so both
    // outlive it.
    PortEnd(SimPort& port, const sim::FrameTrace& trace) : port_(port), trace_(trace) {}
    std::int64_t now() override { return pc::host::steadyNow(); }
    Wait wait(std::int64_t deadline, std::vector<std::uint8_t>& input) override {
        // Tested before blocking, so a trace that failed while the last bytes were handled ends
        // the run here and not after another wait. serve() asks trace.failed() again to tell this
        // Stop from a user's.
        if (trace_.failed()) return Wait::Stop;
        switch (port_.wait(deadline, input)) {
            case SimPort::Wait::Input: return Wait::Input;
            case SimPort::Wait::Timeout: return Wait::Timeout;
            case SimPort::Wait::Stop: return Wait::Stop;
            case SimPort::Wait::Failed: break;
        }
        return Wait::Failed;
    }
    // The result is dropped on purpose of the interface, which returns nothing: bytes the other
    // side cannot take are lost and the server is not told.
    void write(const std::vector<std::uint8_t>& bytes) override { port_.write(bytes); }
    std::string problem() const override { return port_.problem(); }

private:
    SimPort& port_;
    const sim::FrameTrace& trace_;
};

// Opens the port, then the tap, then loads the replay file, so a refusal of any of them returns
// kFailure before a path is announced. After that it stays in server.run() and turns the way it
// ended into the exit code.
int serve(const sim::SimOptions& options) {
    pc::host::catchStopSignals();
    std::string error;
    // An empty device selects a pty even when options.pty is empty too; that case is announced on
    // stdout further down.
    std::unique_ptr<SimPort> port = options.device.empty()
                                        ? SimPort::createPty(options.pty, options.baud, error,
                                                             [&options] { return sim::ptyLinkRefusal(options.pty); })
                                        : SimPort::openDevice(options.device, options.baud, error);
    if (!port) {
        std::fprintf(stderr, "zorvad-sim: %s\n", error.c_str());
        return kFailure;
    }
    std::unique_ptr<SimPort> tapPort;
    if (!options.tap.empty()) {
        tapPort = SimPort::createPty(options.tap, options.baud, error,
                                     [&options] { return sim::ptyLinkRefusal(options.tap); });
        if (!tapPort) {
            std::fprintf(stderr, "zorvad-sim: --tap %s: %s\n", options.tap.c_str(), error.c_str());
            return kFailure;
        }
    }
    // The lambda uses tapPort unchecked. The server is handed this tap only when tapPort is set,
    // which keeps a null port from being reached.
    sim::Tap tap([&tapPort](const std::vector<std::uint8_t>& bytes) { tapPort->offer(bytes); });

    // Declared before the simulator, which is given its address, so the table is destroyed after
    // it.
    sim::ReplayTable replay;
    if (!options.replay.empty())
        if (const auto problem = replay.load(options.replay, options.baud)) {
            std::fprintf(stderr, "zorvad-sim: %s\n", problem->c_str());
            return kFailure;
        }
    const std::vector<sim::ControllerConfig> line = sim::lineOf(options);
    sim::Simulator simulator(line, options.baud);
    simulator.setEcho(options.echo);
    // The start time comes from the same clock that PortEnd::now() gives the server.
    sim::FrameTrace trace(stderr, pc::host::steadyNow());
    if (!options.replay.empty()) {
        std::fprintf(stderr, "zorvad-sim: %s: записанных запросов: %ld\n", options.replay.c_str(), replay.exchanges());
        simulator.setResponder(&replay);
        if (options.verbose)
            replay.setReport(
                [](const std::string& report) { pc::host::writeText(stderr, "zorvad-sim: " + report + "\n"); });
    }
    if (options.verbose)
        simulator.setTrace([&trace](sim::Simulator::TraceKind kind, sim::Nanoseconds t,
                                    const std::vector<std::uint8_t>& bytes) { trace.write(kind, t, bytes); });
    // With neither a device nor a link named, the caller can learn the path only from here. The
    // flush matters: a piped stdout is buffered, and its reader would wait while server.run()
    // blocks. Other messages go to stderr, so stdout carries just the path.
    if (options.device.empty() && options.pty.empty()) {
        std::printf("%s\n", port->path().c_str());
        std::fflush(stdout);
    }
    std::fprintf(stderr, "zorvad-sim: %s%s%s, %d бод, контроллеров: %zu\n", options.pty.c_str(),
                 options.pty.empty() ? "" : " -> ", port->path().c_str(), options.baud, line.size());

    PortEnd end(*port, trace);
    sim::SimServer server(simulator, end, sim::lineModelOf(options), tapPort ? &tap : nullptr);
    const sim::SimServer::Ended ended = server.run();
    // Must come before the test for Stopped, because PortEnd reports a failed trace as a stop and
    // the run would otherwise return 0.
    if (trace.failed()) {
        trace.writeLine("zorvad-sim: трасса не пишется (" + trace.problem() + "); симулятор остановлен\n");
        return kTraceLost;
    }
    if (ended == sim::SimServer::Ended::Stopped) return 0;
    std::fprintf(stderr, "zorvad-sim: %s\n", end.problem().c_str());
    return kFailure;
}

}  // namespace

int main(int systemArgc, char** systemArgv) {
    pc::host::prepareStandardStreams();
    pc::host::ProgramArguments arguments(systemArgc, systemArgv);
    sim::SimOptions options;
    if (const auto error = sim::parseSimOptions(arguments.argc(), arguments.argv(), options)) {
        std::fputs(pc::usageErrorText("zorvad-sim", *error).c_str(), stderr);
        return pc::kExitBadUsage;
    }
    // Help wins when both switches are set. Either one returns before a port is opened.
    if (options.help || options.version) {
        pc::host::writeText(stdout, options.help ? sim::simUsage() : zorvad::versionText("zorvad-sim"));
        return 0;
    }
    return serve(options);
}
