// zorvad-cli: the client's run on the attached line, from options to exit code.
#pragma once

#include "cli/ClientIo.h"
#include "cli/ClientOptions.h"

namespace zorvad::cli {

// Opens the session, runs the subcommand, releases the line. COM1 must have its line attached.
int runClient(const ClientOptions& options, ClientIo& io);

}  // namespace zorvad::cli
