/*
 * Counts polls in slots indexed by address, slot 0 unused, and writes the polled ones out as
 * nested JSON. For each address, requests equals answered plus unanswered.
 */
#include "cli/GatewayTally.h"

#include "cli/Json.h"
#include "link/ExchangeResult.h"

namespace zorvad::cli {

void GatewayTally::record(int address, int result) {
    // Keeps the index inside the array; a skipped poll counts as no request.
    if (address < 1 || address > 16 || result == exchangeSkipped) return;
    Counts& counts = counts_[static_cast<std::size_t>(address)];
    ++counts.requests;
    // Every other result counts as answered, error codes included.
    if (result == exchangeNoLink) {
        ++counts.unanswered;
    } else {
        ++counts.answered;
    }
}

std::string GatewayTally::json() const {
    std::string list;
    for (std::size_t address = 1; address < counts_.size(); ++address) {
        const Counts& counts = counts_[address];
        if (counts.requests == 0) continue;
        JsonLine item;
        item.field("address", static_cast<int>(address)).field("requests", static_cast<long long>(counts.requests));
        item.field("answered", static_cast<long long>(counts.answered));
        item.field("unanswered", static_cast<long long>(counts.unanswered));
        list += (list.empty() ? "" : ",") + item.object();
    }
    return JsonLine().raw("addresses", "[" + list + "]").object();
}

}  // namespace zorvad::cli
