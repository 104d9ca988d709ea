// fleet: the office's view of the chain, read from the broker the gateways publish to. It
// subscribes and never publishes; without --watch it prints what the broker holds and ends.
#include <chrono>
#include <memory>

#include "cli/Subcommands.h"
#include "cli/gateway/BrokerSubscriber.h"
#include "cli/gateway/FleetView.h"
#include "cli/record/EventClock.h"
#include "pc/Clock.h"
#include "pc/Interrupts.h"

namespace zorvad::cli {

namespace {

// How long the first connection, and then the retained messages, may take before the view is given up.
constexpr pc::Nanoseconds kConnectPatience = 10 * pc::kSecond;
// Counted from the start of the command, not from the connection: a broker reached after 9 seconds
// has 21 left to send its messages.
constexpr pc::Nanoseconds kRetainedPatience = 30 * pc::kSecond;
// Returned when the view ends with a station offline, so a script can tell this from a failure to
// connect.
constexpr int kExitStationOffline = 10;
constexpr const char* kDefaultChain = "zorvad";

// Global because the interrupt handler takes no arguments; the main loop polls it.
int fleetBreaks = 0;
void fleetBreak() { ++fleetBreaks; }

// The broker's address, credentials and TLS files as the gateway takes them; 0 or the exit code.
int readerSettings(const GatewayOptions& options, ClientIo& io, BrokerSettings& settings) {
    // With no environment lookup supplied, each variable reads as unset.
    const auto variable = [&](const char* name) -> const char* {
        return io.environment ? io.environment(name) : nullptr;
    };
    settings.address = options.broker;
    settings.clientId = options.clientId;
    settings.caFile = options.caFile;
    settings.certFile = options.certFile;
    settings.keyFile = options.keyFile;
    settings.qos = 0;
    if (auto problem = readCredentials(options.passwordFile, variable("ZORVAD_MQTT_USERNAME"),
                                       variable("ZORVAD_MQTT_PASSWORD"), settings.credentials)) {
        io.err("zorvad-cli: " + problem->message + "\n");
        return problem->exitCode;
    }
    return 0;
}

}  // namespace

// Runs in two phases: it gathers messages until the broker has sent what it holds and prints them
// once, then, with --watch, goes on printing changes until a break or the end of the duration.
int fleetCommand(const ClientOptions& options, ClientIo& io) {
    const GatewayOptions& gateway = options.gateway;
    if (!io.brokerSubscriber) {
        io.err("zorvad-cli: fleet: эта сборка без MQTT (при сборке не было libmosquitto-dev)\n");
        return kExitBadUsage;
    }
    BrokerSettings settings;
    if (const int failed = readerSettings(gateway, io, settings); failed != 0) return failed;
    const std::string prefix = gateway.prefix.empty() ? kDefaultChain : gateway.prefix;
    std::string problem;
    // The MQTT wildcard "/#" takes in every topic below the prefix.
    std::unique_ptr<BrokerSubscriber> reader = io.brokerSubscriber(settings, {prefix + "/#"}, problem);
    // Wiped as soon as the subscriber has been made or refused, ahead of the check, so the failure
    // path does not keep them either.
    settings.credentials.wipe();
    if (!reader) {
        io.err("zorvad-cli: брокер " + brokerUrl(gateway.broker) + ": " + problem + "\n");
        return kExitCannotOpen;
    }
    // Cleared before the handler goes in, so a break counted by an earlier call does not end this
    // one.
    fleetBreaks = 0;
    const pc::InterruptHandler savedBreak = pc::getVector(pc::kVectorCtrlBreak);
    pc::setVector(pc::kVectorCtrlBreak, fleetBreak);
    // Puts the previous break handler back on each way out of the function, the early returns
    // included.
    struct BreakBack {
        pc::InterruptHandler saved;
        ~BreakBack() { pc::setVector(pc::kVectorCtrlBreak, saved); }
    } breakBack{savedBreak};

    const EventClock clock;
    FleetView view(prefix);
    const pc::Nanoseconds started = pc::machineTime();
    // 0 stands for no limit. The product is formed in floating point before the cast, so fractions
    // of a second count.
    const pc::Nanoseconds end = options.durationSeconds > 0
                                    ? started + static_cast<pc::Nanoseconds>(options.durationSeconds *
                                                                             static_cast<double>(pc::kSecond))
                                    : 0;
    std::string lastNote;
    bool everConnected = false, shown = false, changed = false;
    reader->start();
    while (fleetBreaks == 0 && (end == 0 || pc::machineTime() < end)) {
        const bool live = shown;
        // The machine's next tick is the pace: Ctrl-C and the time come through it.
        pc::halt();
        // Takes what has already arrived without waiting; the halt above sets the pace.
        std::vector<ReceivedMessage> messages = reader->take(std::chrono::milliseconds(0));
        const std::string now = clock.wallTimeAt(pc::machineTime());
        for (const ReceivedMessage& message : messages) {
            const FleetLine* line = view.take(message, now, live);
            if (line == nullptr) continue;
            changed = true;
            // JSON prints each changed line as it comes, while the text form waits and prints the
            // whole table once per turn.
            if (shown && options.json) io.out(FleetView::json(*line) + "\n");
        }
        for (std::string& note : reader->takeNotes()) {
            if (options.watch) io.err(note + "\n");
            // The last note is kept because it becomes the error text if no connection is ever
            // made.
            lastNote = std::move(note);
        }
        // Once set it stays set, so a connection lost later is not reported as one that never
        // came.
        everConnected = everConnected || reader->connected();
        const pc::Nanoseconds waited = pc::machineTime() - started;
        if (!shown) {
            // With --watch a missing connection does not end the command, but the first print
            // still comes once the 30 seconds are over.
            if (!everConnected && waited > kConnectPatience && !options.watch) {
                io.err((lastNote.empty() ? "zorvad-cli: брокер " + brokerUrl(gateway.broker) + ": нет соединения"
                                         : lastNote) +
                       "\n");
                reader->finish();
                return kExitCannotOpen;
            }
            // The retained messages are all in once the broker answered the subscription after them.
            if (!reader->caughtUp() && waited < kRetainedPatience) continue;
            if (!reader->caughtUp()) io.err("zorvad-cli: fleet: брокер не прислал всех сохранённых сообщений\n");
            // Messages may have come in between the take above and the caughtUp() test; without
            // this second take the first print could miss them.
            const std::vector<ReceivedMessage> rest = reader->take(std::chrono::milliseconds(0));
            for (const ReceivedMessage& message : rest) view.take(message, now, false);
            if (options.json) {
                for (const auto& [key, line] : view.lines()) io.out(FleetView::json(line) + "\n");
            } else {
                io.out(view.lines().empty() ? "Под " + prefix + " на брокере нет ни одной линии.\n" : view.table());
            }
            shown = true;
            changed = false;
            // Without --watch the first print is also the last. With it, the change flag starts
            // afresh, so the same table is not printed twice.
            if (!options.watch) break;
            continue;
        }
        if (changed && !options.json) io.out("\n" + now + "\n" + view.table());
        changed = false;
    }
    reader->finish();
    // A break counts as an interruption only before the first print; after it, Ctrl-C is the
    // normal way to stop watching and the stations decide the exit code.
    if (fleetBreaks != 0 && !shown) return kExitInterrupted;
    return view.anyOffline() ? kExitStationOffline : 0;
}

}  // namespace zorvad::cli
