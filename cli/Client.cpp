#include "cli/Client.h"

#include "cli/ClientSession.h"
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
    {Subcommand::Run, runCommand},
};

}  // namespace

int runClient(const ClientOptions& options, ClientIo& io) {
    ClientSession session(options, io);
    if (const int failed = session.open(); failed != 0) return failed;
    for (const SubcommandEntry& entry : kRunners)
        if (entry.subcommand == options.subcommand) return entry.run(options, io);
    return kExitBadUsage;
}

}  // namespace zorvad::cli
