// send: one command as the Commands mode sends it, with the lines of its result window.
#include <string>
#include <vector>

#include "cli/ClientSession.h"
#include "cli/ControllerRow.h"
#include "cli/Json.h"
#include "cli/Subcommands.h"
#include "cli/record/ReplyData.h"
#include "link/Exchange.h"
#include "link/ExchangeResult.h"
#include "modes/CommandResult.h"
#include "modes/CommandTable.h"
#include "modes/ExecuteCommand.h"
#include "modes/ReplyFields.h"
#include "modes/StatusTexts.h"
#include "pc/Cp866.h"

namespace zorvad::cli {

namespace {

// Exit codes are 0..255; a status byte that is no digit can give any value, which reads as a bad reply.
constexpr int kBadReplyExit = 11;
constexpr const char* kNotSent = "прервано, команда не отправлена";

bool isCharacterLine(const std::string& text) {
    return text.size() > 1 && (text[0] == '>' || text[0] == '<') && text[1] == ' ';
}

int exitCodeOf(const CommandOutcome& outcome) {
    // The general stop gets no answer; the program shows no error for it either.
    if (outcome.command == '0') return 0;
    return outcome.result >= 0 && outcome.result <= 99 ? outcome.result : kBadReplyExit;
}

// The decoded answer as fields, as scan gives them: the ВЕГУР data of "T", "8" and "U".
void replyFields(JsonLine& json, const CommandOutcome& outcome) {
    const Frame& reply = outcome.reply;
    const char c = outcome.command;
    if (c != 'U' && c != '8' && c != '0') {
        json.field("state", pc::cp866ToUtf8(std::string(1, static_cast<char>(reply[kFrameState]))));
        // Scripts match on one wording: the poll's table, as watch and the gateway give it.
        json.field("stateText", shownText(stateTextOf(static_cast<char>(reply[kFrameState]))));
    }
    if (c != '0') json.field("dose", stripped(replyDoseText(reply)));
    if (c == 'T') {
        const int bits = replyCircuitBits(reply);
        std::string four;
        for (int k = 0; k < 4 && bits >= 0; ++k) four += static_cast<char>('0' + (bits >> k & 1));
        json.raw("circuits", circuitsJson(four));
    }
    addReplyData(json, c, reply);
}

}  // namespace

int sendCommand(const ClientOptions& options, ClientIo& io) {
    const CommandSpec* entry = findCommandSpec(options.command);
    const int dose = options.dose.value_or(commandDose);
    // The general stop goes to the address "00" whatever controller it is given.
    const int address = options.address == 0 ? 1 : options.address;
    const int refused = refusedExchanges();
    const CommandOutcome outcome = performCommand(address, options.command, dose, options.params.data());
    // A stop while the command was under way: the frame on the wire had its exchange, and what was
    // still to come (the command after its pre-check) was never sent.
    const bool interrupted = ClientSession::stopRequests() > 0;
    const bool cutShort = refusedExchanges() != refused;
    const std::vector<ResultLine> lines = cutShort ? precheckLines(outcome) : commandResultLines(outcome);
    const std::string name = entry != nullptr ? shownText(entry->name).substr(1) : std::string();

    std::vector<std::string> shown;
    for (const ResultLine& line : lines)
        if (!isCharacterLine(line.text)) shown.push_back(pc::cp866ToUtf8(line.text));
    while (!shown.empty() && shown.back().empty()) shown.pop_back();

    if (options.json) {
        JsonLine json;
        json.field("type", "send").field("address", options.address).field("command", std::string(1, options.command));
        json.field("name", name).field("result", outcome.result).field("precheck", outcome.precheckUsed != 0);
        json.field("interrupted", interrupted);
        const bool testSent = outcome.precheckUsed != 0 && !(cutShort && outcome.precheckDone == 0);
        if (testSent) {
            json.field("testRequest", frameHexLine('>', outcome.testRequest).substr(1));
            if (outcome.precheckDone != 0) {
                json.field("testReply", frameHexLine('<', outcome.testReply).substr(1));
                json.field("testState", std::string(1, outcome.stateChar));
            }
        }
        const bool commandSent = !cutShort && (outcome.precheckUsed == 0 ||
                                               (outcome.precheckDone != 0 && outcome.result != exchangeNotAllowed));
        if (commandSent) json.field("request", frameHexLine('>', outcome.request).substr(1));
        if (commandSent && outcome.command != '0' && outcome.result != exchangeNoLink)
            json.field("reply", frameHexLine('<', outcome.reply).substr(1));
        if (cutShort)
            json.field("error", kNotSent);
        else if (outcome.result != exchangeOk && outcome.command != '0')
            json.field("error", pc::cp866ToUtf8(resultErrorText(outcome.result, outcome.precheckEnabled)));
        if (outcome.result == exchangeOk) replyFields(json, outcome);
        std::string array = "[";
        for (std::size_t k = 0; k < shown.size(); ++k) array += (k > 0 ? "," : "") + jsonString(shown[k]);
        json.raw("lines", array + "]");
        io.out(json.line());
    } else {
        io.out("Команда КУ ТРК " + std::to_string(options.address) + ": " + name + "\n");
        for (const std::string& line : shown) io.out(line + "\n");
        if (cutShort) io.out(std::string("Ошибка: ") + kNotSent + "\n");
    }
    return interrupted ? kExitInterrupted : exitCodeOf(outcome);
}

}  // namespace zorvad::cli
