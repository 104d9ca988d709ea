// scan: one extended status poll of each address, as a table or JSON lines.
#include <string>

#include "cli/ClientSession.h"
#include "cli/ControllerRow.h"
#include "cli/Json.h"
#include "cli/Subcommands.h"
#include "link/Exchange.h"
#include "link/ExchangeResult.h"
#include "modes/StatusPoll.h"

namespace zorvad::cli {

namespace {
// Every address answered well; one or more gave no link; all answered, but one or more badly.
constexpr int kExitNoLink = 10;
constexpr int kExitBadReply = 11;
}  // namespace

int scanCommand(const ClientOptions& options, ClientIo& io) {
    if (!options.json) io.out(rowHeader());
    const int total = static_cast<int>(options.addresses.size());
    int polled = 0;
    int answered = 0;  // the rows that show a link
    bool noLink = false;
    bool badReply = false;
    for (int address : options.addresses) {
        if (ClientSession::stopRequests() > 0) break;
        if (io.progress)
            io.err("\rопрос адреса " + std::to_string(address) + " (" + std::to_string(polled + 1) + " из " +
                   std::to_string(total) + ")   ");
        const int refused = refusedExchanges();
        const ExchangeResult result = pollController(address, 1);
        // The progress line goes before the row, which may share the terminal.
        if (io.progress) io.err("\r" + std::string(40, ' ') + "\r");
        // A stop in the middle of the poll: the row would be made of exchanges never sent.
        if (refusedExchanges() != refused) break;
        ++polled;
        const ControllerRow row = controllerRow(address, result);
        if (row.linked()) ++answered;
        noLink = noLink || !row.linked();
        badReply = badReply || (row.linked() && result != exchangeOk);
        if (options.json) {
            JsonLine json;
            json.field("type", "scan");
            addRowFields(json, row);
            io.out(json.line());
        } else {
            io.out(rowLine(row));
        }
    }
    const bool interrupted = polled < total;
    if (options.json) {
        io.out(JsonLine()
                   .field("type", "scanSummary")
                   .field("polled", polled)
                   .field("answered", answered)
                   .field("interrupted", interrupted)
                   .line());
    } else {
        io.out("Отвечают " + std::to_string(answered) + " из " + std::to_string(polled) +
               (interrupted ? " (прервано)" : "") + "\n");
    }
    if (interrupted) return kExitInterrupted;
    return noLink ? kExitNoLink : badReply ? kExitBadReply : 0;
}

}  // namespace zorvad::cli
