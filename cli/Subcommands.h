// The client's subcommands, each on an open session; each returns the client's exit code.
#pragma once

#include "cli/ClientIo.h"
#include "cli/ClientOptions.h"

namespace zorvad::cli {

class Diagnostics;

int scanCommand(const ClientOptions& options, ClientIo& io);
int sendCommand(const ClientOptions& options, ClientIo& io);
int watchCommand(const ClientOptions& options, ClientIo& io);
int runCommand(const ClientOptions& options, ClientIo& io);
// The office's view of the chain on the broker: no line, no session.
int fleetCommand(const ClientOptions& options, ClientIo& io);
// The monitor feeds on what the diagnostics hear.
int monitorCommand(const ClientOptions& options, ClientIo& io, Diagnostics& diagnostics);

}  // namespace zorvad::cli
