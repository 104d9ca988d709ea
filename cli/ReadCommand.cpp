// monitor --read FILE: a capture heard again, with the same events, filter and statistics as the
// live line gave, at the capture's own times.
#include "base/SpeedTable.h"
#include "capture/CaptureReader.h"
#include "cli/Diagnostics.h"
#include "cli/EventPrinter.h"
#include "cli/RecordedLine.h"
#include "cli/Subcommands.h"

namespace zorvad::cli {

int recordedBaud(const ClientOptions& options) {
    return options.speedCode ? lineSpeedOrFirst(*options.speedCode).baud : 9600;
}

int readCommand(const ClientOptions& options, ClientIo& io) {
    const std::string& path = options.readFile;
    for (const std::string* output : {&options.pcapFile, &options.traceFile, &options.logFile})
        if (sameFile(path, *output)) {
            io.err("zorvad-cli: " + *output + " - та же запись, что читается; она не меняется\n");
            return kExitBadUsage;
        }
    const std::unique_ptr<capture::CaptureReader> reader = openCapture(path, io);
    if (!reader) return kExitCannotOpen;
    RecordedLine line(*reader, recordedBaud(options), /*keepWays=*/false);
    if (!startCapture(line, path, io)) return kExitCannotOpen;
    Diagnostics diagnostics(options, io);
    diagnostics.setClock(line.clock(/*madeUp=*/false));
    if (const int failed = diagnostics.open(); failed != 0) return failed;
    EventPrinter printer(options, diagnostics.clock());
    diagnostics.addSink(&printer);
    // The events come as fast as the file is read; they are printed as they come, so the memory
    // held stays that of a few lines.
    struct Flush : EventSink {
        EventPrinter& printer;
        ClientIo& io;
        Flush(EventPrinter& p, ClientIo& i) : printer(p), io(i) {}
        void event(const MonitorEvent&) override { printer.printTo(io); }
    } flush(printer, io);
    diagnostics.addSink(&flush);
    const bool whole = line.play(diagnostics);
    printer.printTo(io);
    diagnostics.printStats();
    int code = 0;
    if (!whole) {
        io.err("zorvad-cli: запись " + path + ": " + line.problem() + "; события до этого места выведены\n");
        code = kExitCannotOpen;
    }
    if (const std::string failure = diagnostics.writeFailure(); !failure.empty()) {
        io.err("zorvad-cli: " + failure + "\n");
        code = kExitCannotOpen;
    }
    return code;
}

}  // namespace zorvad::cli
