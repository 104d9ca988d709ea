// The client's subcommands, each on an open session; each returns the client's exit code.
#pragma once

#include <string>

#include "cli/ClientIo.h"
#include "cli/ClientOptions.h"

namespace zorvad::cli {

class Diagnostics;

int scanCommand(const ClientOptions& options, ClientIo& io);
int sendCommand(const ClientOptions& options, ClientIo& io);
int watchCommand(const ClientOptions& options, ClientIo& io);
// The office's view of the chain on the broker: no line, no session.
int fleetCommand(const ClientOptions& options, ClientIo& io);
// The monitor feeds on what the diagnostics hear, and so do check's reply delays.
// monitor --read: a capture instead of the line; convert: a capture into another format.
int readCommand(const ClientOptions& options, ClientIo& io);
int convertCommand(const ClientOptions& options, ClientIo& io);
// The line's speed of a capture that does not give it: --baud, else 9600.
int recordedBaud(const ClientOptions& options);
int monitorCommand(const ClientOptions& options, ClientIo& io, Diagnostics& diagnostics);
int checkCommand(const ClientOptions& options, ClientIo& io, Diagnostics& diagnostics);
// run's report takes the line's statistics.
int runCommand(const ClientOptions& options, ClientIo& io, Diagnostics& diagnostics);

// check and run --report: the head of the report, and the report written whole (0), or
// kExitCannotOpen after saying why not.
struct CheckHeader;
CheckHeader reportHeader(const ClientOptions& options, const char* title);
int writeReport(const ClientOptions& options, ClientIo& io, const std::string& html);

}  // namespace zorvad::cli
