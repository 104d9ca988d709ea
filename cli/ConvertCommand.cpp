// convert IN OUT: a capture from one format to another, through the monitor's framing and pairing,
// so that each frame keeps its time and its direction. The output is written under a temporary
// name and put in place only when whole; the input is only ever read.
#include <filesystem>
#include <memory>

#include "capture/CaptureReader.h"
#include "cli/Diagnostics.h"
#include "cli/RecordedLine.h"
#include "cli/Subcommands.h"
#include "cli/record/LogFrames.h"
#include "cli/record/Pcap.h"
#include "cli/record/RecordFile.h"
#include "cli/record/Trace.h"
#include "pc/HostFile.h"

namespace zorvad::cli {

namespace {

enum class Target { None, Pcap, Trace, Log };

struct Ending {
    const char* ending;  // of a file name, or a --from/--to value
    Target target;
};
// Matched exactly, so case counts: "PCAP" finds nothing. Both pcap endings lead to the same
// target.
constexpr Ending kEndings[] = {
    {"pcap", Target::Pcap},   {"pcapng", Target::Pcap}, {"jsonl", Target::Trace},
    {"trace", Target::Trace}, {"log", Target::Log},
};

Target targetNamed(const std::string& name) {
    for (const Ending& e : kEndings)
        if (name == e.ending) return e.target;
    return Target::None;
}

// The extension comes with its dot, which is cut off: "out.jsonl" gives "jsonl", hence Trace. The
// size test turns away names with no extension or with a bare dot at the end.
Target targetOfFile(const std::string& path) {
    const std::string extension = std::filesystem::path(path).extension().string();
    return extension.size() > 1 ? targetNamed(extension.substr(1)) : Target::None;
}

// Brings the reader's formats down to targets, so --from pcap also accepts a pcapng capture.
Target targetOfFormat(capture::Format format) {
    switch (format) {
        case capture::Format::Pcap:
        case capture::Format::Pcapng: return Target::Pcap;
        case capture::Format::Trace: return Target::Trace;
        case capture::Format::Log: return Target::Log;
    }
    return Target::None;
}

}  // namespace

// Replays the recording through Diagnostics with the chosen writer attached as one more sink. The
// arguments and the input are checked before any output file is opened.
int convertCommand(const ClientOptions& options, ClientIo& io) {
    const std::string& in = options.convertIn;
    const std::string& out = options.convertOut;
    const Target to = options.convertTo.empty() ? targetOfFile(out) : targetNamed(options.convertTo);
    if (to == Target::None) {
        io.err("zorvad-cli: convert: формат выхода " + out +
               " не виден по окончанию (.pcap, .pcapng, .jsonl, .trace, .log); укажите --to\n");
        return kExitBadUsage;
    }
    // Has to be refused here, because the move at the end would replace the input.
    if (sameFile(in, out)) {
        io.err("zorvad-cli: convert: " + out + " - тот же файл, что и вход; запись не меняется\n");
        return kExitBadUsage;
    }
    const std::unique_ptr<capture::CaptureReader> reader = openCapture(in, io);
    if (!reader) return kExitCannotOpen;
    // The format the reader found is the one used; --from only has to agree with it, and an
    // unknown name there is refused.
    if (!options.convertFrom.empty() && targetNamed(options.convertFrom) != targetOfFormat(reader->format())) {
        io.err("zorvad-cli: запись " + in + " - " + capture::formatName(reader->format()) + ", а не " +
               options.convertFrom + "\n");
        return kExitCannotOpen;
    }
    RecordedLine line(*reader, recordedBaud(options), /*keepWays=*/true);
    if (!startCapture(line, in, io)) return kExitCannotOpen;

    Diagnostics diagnostics(options, io);
    // open() builds the --trace and --pcap writers on this clock, so it has to be set first.
    diagnostics.setClock(line.clock(/*madeUp=*/true));
    if (const int failed = diagnostics.open(); failed != 0) return failed;
    const std::string temporary = out + ".zorvad-new";
    // Declared before the sink, so the writer that uses it is destroyed first.
    RecordFile file;
    if (!file.open(temporary)) {
        io.err("zorvad-cli: файл " + temporary + " не открывается: " + file.error() + "\n");
        return kExitCannotOpen;
    }
    std::unique_ptr<EventSink> sink;
    bool started = true;
    if (to == Target::Pcap) {
        auto pcap = std::make_unique<Pcap>(file, diagnostics.clock());
        started = pcap->start();
        sink = std::move(pcap);
    } else if (to == Target::Trace) {
        sink = std::make_unique<Trace>(file, diagnostics.clock());
    } else {
        sink = std::make_unique<LogFrames>(file);
    }
    // Diagnostics keeps a bare pointer; the writer stays owned here and must live until play() has
    // returned.
    diagnostics.addSink(sink.get());
    const bool whole = started && line.play(diagnostics);
    const bool written = !file.failed();
    // Copied before close(), because the message is needed after the file is closed.
    const std::string writeError = file.error();
    file.close();
    std::string reason;
    // The move is tried only when the writes succeeded, so a failed write leaves an existing
    // output file as it was. Either failure removes the temporary file.
    if (!written || !pc::moveFileOver(temporary.c_str(), out.c_str(), &reason)) {
        std::remove(temporary.c_str());
        io.err("zorvad-cli: файл " + out + " не пишется: " + (written ? reason : writeError) + "\n");
        return kExitCannotOpen;
    }
    // By now the part converted before the break is already in place under the output name; the
    // exit code tells that it is incomplete.
    if (!whole) {
        io.err("zorvad-cli: запись " + in + ": " + line.problem() + "; в " + out + " - всё до этого места\n");
        return kExitCannotOpen;
    }
    return 0;
}

}  // namespace zorvad::cli
