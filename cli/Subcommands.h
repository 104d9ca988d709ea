// The client's four subcommands, each on an open session; each returns the client's exit code.
#pragma once

#include "cli/ClientIo.h"
#include "cli/ClientOptions.h"

namespace zorvad::cli {

int scanCommand(const ClientOptions& options, ClientIo& io);
int sendCommand(const ClientOptions& options, ClientIo& io);
int watchCommand(const ClientOptions& options, ClientIo& io);
int runCommand(const ClientOptions& options, ClientIo& io);

}  // namespace zorvad::cli
