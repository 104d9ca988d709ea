// watch: the Poll mode's continuous status poll, one line each time a controller's row changes.
#include <array>
#include <memory>
#include <optional>

#include "base/LineAddresses.h"
#include "base/TickCount.h"
#include "cli/ClientSession.h"
#include "cli/ControllerRow.h"
#include "cli/Json.h"
#include "cli/Subcommands.h"
#include "cli/Timestamp.h"
#include "cli/gateway/Gateway.h"
#include "cli/gateway/GatewayStart.h"
#include "link/Exchange.h"
#include "link/ExchangeResult.h"
#include "modes/PollStep.h"
#include "pc/Clock.h"
#include "pc/Interrupts.h"

namespace zorvad::cli {

namespace {

constexpr int kTickLap = 8191;  // the counter runs 1..8191

int ticksSince(int since) {
    const int passed = tickCount - since;
    return passed < 0 ? passed + kTickLap : passed;
}

// Waits until `ticks` timer ticks have passed since `since` (the exchange's own included), or a
// stop is requested.
void waitTicks(int since, int ticks) {
    while (ticksSince(since) < ticks && ClientSession::stopRequests() == 0) pc::halt();
}

}  // namespace

int watchCommand(const ClientOptions& options, ClientIo& io) {
    std::array<int, kAddressSlots> forceExtended{};
    forceExtended.fill(extendedPending);
    std::array<std::optional<ControllerRow>, kAddressSlots> shown{};
    const Timestamp clock;
    long lines = 0;
    long polls = 0;  // exchanges asked for, counted in whole passes over the addresses
    const long pollLimit = options.polls * static_cast<long>(options.addresses.size());
    const pc::Nanoseconds end = options.durationSeconds > 0
                                    ? pc::machineTime() + static_cast<pc::Nanoseconds>(options.durationSeconds *
                                                                                       static_cast<double>(pc::kSecond))
                                    : 0;
    std::size_t next = 0;
    GatewayStart gatewayStart;
    std::unique_ptr<Gateway> gateway;
    if (options.gateway.enabled()) {
        gatewayStart = startGateway(options.gateway, options.device, io);
        gatewayStart.options.everyAddress = options.addressesGiven;
        if (gatewayStart.exitCode != 0) return gatewayStart.exitCode;
        gateway = std::make_unique<Gateway>(gatewayStart.options, *gatewayStart.link, io.err, io.lineStatistics,
                                            gatewayStart.spool.get());
        gateway->start();
    }
    if (!options.json) io.out("           " + rowHeader());
    while (ClientSession::stopRequests() == 0 && (pollLimit == 0 || polls < pollLimit) &&
           (end == 0 || pc::machineTime() < end)) {
        const int address = options.addresses[next];
        next = (next + 1) % options.addresses.size();
        ++polls;
        const int startTick = tickCount;
        const int refused = refusedExchanges();
        const int result = pollStep(address, forceExtended[static_cast<std::size_t>(address)]);
        if (refusedExchanges() != refused) break;  // cut short by a stop: no row of it
        const ControllerRow row = controllerRow(address, result);
        std::optional<ControllerRow>& last = shown[static_cast<std::size_t>(address)];
        if (!last || !last->sameView(row)) {
            last = row;
            JsonLine json;
            json.field("type", "watch");
            clock.addFields(json);
            addRowFields(json, row);
            if (options.json) {
                io.out(json.line());
            } else {
                io.out(clock.prefix() + rowLine(row));
            }
            if (gateway) gateway->polled(row, json.object());
            if (options.count > 0 && ++lines >= options.count) break;
        }
        if (gateway) gateway->step();
        if (options.intervalTicks > 0) {
            waitTicks(startTick, options.intervalTicks);
        } else if (result == exchangeSkipped) {
            // No exchange was made: let the machine breathe, so Ctrl-C and time get through.
            pc::idlePoll();
        }
    }
    if (gateway) gateway->finish();
    return 0;
}

}  // namespace zorvad::cli
