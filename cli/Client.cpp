#include "cli/Client.h"

#include "cli/ClientSession.h"
#include "cli/Diagnostics.h"
#include "cli/Subcommands.h"

namespace zorvad::cli {

namespace {

using SubcommandRunner = int (*)(const ClientOptions&, ClientIo&);

struct SubcommandEntry {
    Subcommand subcommand;
    SubcommandRunner run;
};

constexpr SubcommandEntry kRunners[] = {
    {Subcommand::Scan, scanCommand},
    {Subcommand::Send, sendCommand},
    {Subcommand::Watch, watchCommand},
};

int runSubcommand(const ClientOptions& options, ClientIo& io, Diagnostics& diagnostics) {
    if (options.subcommand == Subcommand::Monitor) return monitorCommand(options, io, diagnostics);
    if (options.subcommand == Subcommand::Check) return checkCommand(options, io, diagnostics);
    if (options.subcommand == Subcommand::Run) return runCommand(options, io, diagnostics);
    for (const SubcommandEntry& entry : kRunners)
        if (entry.subcommand == options.subcommand) return entry.run(options, io);
    return kExitBadUsage;
}

}  // namespace

int runClient(const ClientOptions& options, ClientIo& io) {
    // A capture read or converted touches no line, and nor does the office's view of the broker.
    if (options.subcommand == Subcommand::Convert) return convertCommand(options, io);
    if (!options.readFile.empty()) return readCommand(options, io);
    if (options.subcommand == Subcommand::Fleet) return fleetCommand(options, io);
    // The files first: one that cannot be written stops the client before the line is touched.
    Diagnostics diagnostics(options, io);
    if (const int failed = diagnostics.open(); failed != 0) return failed;
    ClientSession session(options, io);
    if (const int failed = session.open(); failed != 0) return failed;
    // What the MQTT gateway publishes on PREFIX/stats, as --stats has it so far.
    io.lineStatistics = [&diagnostics] {
        std::string json = diagnostics.stats().json();
        while (!json.empty() && json.back() == '\n') json.pop_back();
        return json;
    };
    int code = runSubcommand(options, io, diagnostics);
    io.lineStatistics = nullptr;
    diagnostics.finish();
    diagnostics.printStats();
    if (const std::string failure = diagnostics.writeFailure(); !failure.empty() && code == 0) {
        io.err("zorvad-cli: " + failure + "\n");
        code = kExitCannotOpen;
    }
    // A reader that went away asked for the same orderly end as Ctrl-C, and that is a normal end.
    if (io.outputLost && code == kExitInterrupted) code = 0;
    return code;
}

}  // namespace zorvad::cli
