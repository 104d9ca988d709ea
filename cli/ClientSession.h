// One run of the client on the line: settings, the port, the tick, Ctrl-C, the exchange log, --fast.
#pragma once

#include "cli/ClientIo.h"
#include "cli/ClientOptions.h"

namespace zorvad::cli {

class ClientSession {
public:
    ClientSession(const ClientOptions& options, ClientIo& io) : options_(options), io_(io) {}
    ~ClientSession() { close(); }
    ClientSession(const ClientSession&) = delete;
    ClientSession& operator=(const ClientSession&) = delete;

    // Settings from the file and the options, the controller table, the tick, the port on COM1.
    // 0 when the line is ready; kExitCannotOpen after saying what could not be opened and why.
    int open();
    // Lets go of everything open() took, in the reverse order; safe to call twice.
    void close();

    // Ctrl-C (and SIGTERM, SIGHUP, SIGQUIT) presses since open(); each is one request to stop. For
    // every subcommand but run the first also ends the exchanges: no frame after the one on the wire.
    static int stopRequests();

private:
    const ClientOptions& options_;
    ClientIo& io_;
    bool tickHooked_ = false;
    bool breakHooked_ = false;
    bool portOpened_ = false;
};

}  // namespace zorvad::cli
