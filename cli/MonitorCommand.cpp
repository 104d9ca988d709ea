// monitor: listens to the line and never sends a byte; prints every exchange, unanswered request,
// bad frame and noise as it is heard, until Ctrl-C, --duration or a reader that goes away.
#include <string>

#include "cli/ClientSession.h"
#include "cli/Diagnostics.h"
#include "cli/EventPrinter.h"
#include "cli/Subcommands.h"
#include "cli/record/EventText.h"
#include "pc/Clock.h"
#include "pc/Interrupts.h"

namespace zorvad::cli {

int monitorCommand(const ClientOptions& options, ClientIo& io, Diagnostics& diagnostics) {
    EventPrinter printer(options, diagnostics.clock());
    diagnostics.addSink(&printer);
    const pc::Nanoseconds end = options.durationSeconds > 0
                                    ? pc::machineTime() + static_cast<pc::Nanoseconds>(options.durationSeconds *
                                                                                       static_cast<double>(pc::kSecond))
                                    : 0;
    std::string failure;
    // Every tick wakes the loop, so time-outs are told within a tick of falling due.
    while (ClientSession::stopRequests() == 0 && (end == 0 || pc::machineTime() < end)) {
        pc::halt();
        diagnostics.advance();
        printer.printTo(io);
        failure = diagnostics.writeFailure();
        if (!failure.empty()) break;
    }
    diagnostics.finish();
    printer.printTo(io);
    if (!failure.empty()) {
        io.err("zorvad-cli: " + failure + "; наблюдение остановлено\n");
        return kExitCannotOpen;
    }
    return 0;
}

}  // namespace zorvad::cli
