/*
 * Renders one monitor event as a JSON object for scripts or as a line of Russian text for people.
 * Both renderers switch on the event type and share the name tables, the hexadecimal helpers and
 * the lookup of the command, which is taken from the request. An exchange goes on to replyJson or
 * replyText, which decode the reply's fields only when the link's result counts as an answer.
 * Stamps and delays appear only with a timed clock. Nothing is kept between calls.
 */
#include "cli/record/EventText.h"

#include <cstdio>

#include "cli/ControllerRow.h"
#include "cli/record/ReplyData.h"
#include "link/ExchangeLog.h"
#include "link/ExchangeResult.h"
#include "modes/CommandResult.h"
#include "modes/CommandTable.h"
#include "modes/ReplyFields.h"
#include "modes/StatusTexts.h"
#include "pc/Cp866.h"

namespace zorvad::cli {

namespace {

struct TypeName {
    EventType type;
    const char* name;
};
// The names are the values of "type" in the JSON, so scripts depend on their spelling.
constexpr TypeName kTypeNames[] = {
    {EventType::Exchange, "exchange"},
    {EventType::Unanswered, "unanswered"},
    {EventType::BadFrame, "bad-frame"},
    {EventType::Noise, "noise"},
};

struct FaultName {
    FrameFault fault;
    const char* key;   // JSON
    const char* text;  // the printed line
};
// None has to stay first: faultName falls back on entry 0 for a fault that is not listed.
constexpr FaultName kFaultNames[] = {
    {FrameFault::None, "", ""},
    {FrameFault::Framing, "framing", "02h/03h не на месте"},
    {FrameFault::Check, "check", "неверный контрольный байт"},
    {FrameFault::CutShort, "cut-short", "оборван паузой"},
};

struct DirectionName {
    Direction direction;
    const char* key;
    const char* text;
};
// Unknown has to stay third: directionName falls back on index 2, and its empty strings leave the
// direction blank in the output.
constexpr DirectionName kDirectionNames[] = {
    {Direction::Request, "request", "запрос"},
    {Direction::Reply, "reply", "ответ"},
    {Direction::Unknown, "", ""},
};

const char* typeName(EventType t) {
    for (const TypeName& n : kTypeNames)
        if (n.type == t) return n.name;
    return "";
}
const FaultName& faultName(FrameFault f) {
    for (const FaultName& n : kFaultNames)
        if (n.fault == f) return n;
    return kFaultNames[0];
}
const DirectionName& directionName(Direction d) {
    for (const DirectionName& n : kDirectionNames)
        if (n.direction == d) return n;
    return kDirectionNames[2];
}

// Two capital digits a byte with a blank between bytes and none at the end: 02h, 4Fh gives "02
// 4F". No bytes give an empty string.
std::string hexBytes(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char cell[4];
    for (std::size_t k = 0; k < bytes.size(); ++k) {
        std::snprintf(cell, sizeof cell, "%02X", bytes[k]);
        if (k > 0) text += ' ';
        text += cell;
    }
    return text;
}

std::string hexByte(std::uint8_t byte) {
    char cell[4];
    std::snprintf(cell, sizeof cell, "%02X", byte);
    return cell;
}

// The command asked, even when the reply names another one, so the reply is decoded by the
// request. It means something only for an event that has a request: an exchange or an unanswered
// one.
char commandOf(const MonitorEvent& e) { return static_cast<char>(e.request.bytes[kFrameCommand]); }

// A character off the line as the output shows it, whatever it is: CP866 decoded to UTF-8 (the
// line's character set), and a control code, which would break or steer the output, as \xNN in a
// line of text, or left to JSON's own escape (\u00NN).
enum class Shown { Text, Json };
std::string lineChar(char raw, Shown shown) {
    // Unsigned before comparing: where char is signed, a CP866 letter from 80h up would be
    // negative and pass for a control code.
    const auto byte = static_cast<std::uint8_t>(raw);
    if ((byte < 0x20 || byte == 0x7F) && shown == Shown::Text) return "\\x" + hexByte(byte);
    return pc::cp866ToUtf8(std::string(1, raw));
}

// Empty for a command the table does not list; the output then shows the character alone.
std::string commandName(char command) {
    const CommandSpec* spec = findCommandSpec(command);
    return spec != nullptr ? stripped(spec->name) : std::string();
}

// The replies to "U" and "8" are shown by their own data fields; for any other command the status,
// state and dose are read from the reply.
bool reportsState(char command) { return command != 'U' && command != '8'; }
bool validReply(const MonitorEvent& e) { return controllerAnswered(e.result); }

// Adds the reply's decoded fields to an exchange's object. It expects the request to be filled in,
// since the command decides which fields are read.
void replyJson(JsonLine& json, const MonitorEvent& e) {
    const char c = commandOf(e);
    const Frame& r = e.reply.bytes;
    // A reply that does not count as an answer gives its error text and nothing decoded from its
    // bytes; eventJson has already written the raw frame by then.
    if (!validReply(e)) {
        json.field("error", pc::cp866ToUtf8(resultErrorText(e.result, 1)));
        return;
    }
    if (reportsState(c)) {
        json.field("status", lineChar(static_cast<char>(r[kFrameStatus]), Shown::Json));
        json.field("state", lineChar(static_cast<char>(r[kFrameState]), Shown::Json));
        // Scripts match on one wording: the poll's table, as watch and the gateway give it.
        json.field("stateText", shownText(stateTextOf(static_cast<char>(r[kFrameState]))));
        json.field("dose", stripped(replyDoseText(r)));
    }
    if (c == 'T') {
        const int bits = replyCircuitBits(r);
        // Bit 0 comes first, so the string reads in the order of the circuits' bits: 5 gives
        // "1010". A negative value means the reply gave no bits and leaves the field empty.
        json.field("circuits", bits < 0 ? std::string()
                                        : std::string{char('0' + (bits & 1)), char('0' + (bits >> 1 & 1)),
                                                      char('0' + (bits >> 2 & 1)), char('0' + (bits >> 3 & 1))});
    }
    addReplyData(json, c, r);
}

// The text counterpart of replyJson. Each part brings its own leading comma, so the result can be
// appended straight after the command's name.
std::string replyText(const MonitorEvent& e) {
    const char c = commandOf(e);
    const Frame& r = e.reply.bytes;
    if (!validReply(e)) return ", " + pc::cp866ToUtf8(resultErrorText(e.result, 1));
    std::string text;
    if (reportsState(c)) {
        text += ", статус " + lineChar(static_cast<char>(r[kFrameStatus]), Shown::Text);
        // The wording here comes from dispenserStateText, not from the table behind the JSON's
        // stateText, so the two forms may name a state differently.
        text += ", " + pc::cp866ToUtf8(dispenserStateText(static_cast<char>(r[kFrameState])));
        text += ", доза " + stripped(replyDoseText(r));
    }
    if (c == '8') text += ", параметры " + pc::cp866ToUtf8(replyParams(r));
    if (c == 'U')
        text += ", модель " + pc::cp866ToUtf8(replyModelCode(r)) + ", версия " + stripped(replyVersionText(r)) +
                ", DIP " + replyDipGroups(r);
    if (c == 'T') {
        const int bits = replyCircuitBits(r);
        // One hexadecimal digit for the four circuits: 5 becomes "05" and, without its first
        // character, "5".
        text += ", цепи " + (bits < 0 ? std::string("?") : hexByte(static_cast<std::uint8_t>(bits)).substr(1));
    }
    return text;
}

// Whatever reached a text line from the line's bytes by another way (a reply's fields) shows its
// control codes too: only the line end is one.
std::string visibleControls(const std::string& line) {
    std::string out;
    out.reserve(line.size());
    for (char c : line) {
        // Bytes from 80h up are parts of UTF-8 characters here and must pass unchanged; only codes
        // below 20h and 7Fh are replaced.
        const auto byte = static_cast<std::uint8_t>(c);
        out += byte < 0x20 || byte == 0x7F ? "\\x" + hexByte(byte) : std::string(1, c);
    }
    return out;
}

std::string addressText(int address) { return address < 0 ? "?" : std::to_string(address); }

}  // namespace

std::string logHex(const Frame& frame) {
    // The marker is cut off again below, so '>' serves for a reply's frame as well.
    const std::string line = formatLogLine('>', frame);
    // The second argument is a length: 4 stands for two characters of marker in front and two of
    // line end behind. A change to either in formatLogLine must be followed here.
    return line.substr(2, line.size() - 4);
}

// The fields are added in a fixed order: the common ones, then the request, then the reply and
// what it says.
JsonLine eventJson(const MonitorEvent& e, const EventClock& clock) {
    JsonLine json;
    json.field("type", typeName(e.type));
    // A record with no times (the exchange log) gives none: the events in order only.
    const bool timed = clock.timed();
    if (timed) json.number("ms", clock.millisecondsAt(e.at), 3).field("time", clock.wallTimeAt(e.at));
    switch (e.type) {
        case EventType::Exchange:
        case EventType::Unanswered: {
            const char c = commandOf(e);
            json.field("address", e.address).field("command", lineChar(c, Shown::Json)).field("name", commandName(c));
            if (timed) {
                json.number("requestMs", clock.millisecondsAt(e.request.first), 3);
                json.field("requestTime", clock.wallTimeAt(e.request.first));
            }
            json.field("request", logHex(e.request.bytes));
            // An unanswered request shares the fields above and stops here, before anything is
            // read from the reply it does not have.
            if (e.type == EventType::Unanswered) break;
            if (timed) {
                json.number("replyMs", clock.millisecondsAt(e.reply.first), 3);
                json.field("replyTime", clock.wallTimeAt(e.reply.first));
            }
            json.field("reply", logHex(e.reply.bytes));
            // Nanoseconds to milliseconds: 12500000 becomes 12.5.
            if (timed) json.number("delayMs", static_cast<double>(e.delay()) / 1e6, 3);
            json.field("result", e.result);
            json.field("otherCommand", e.otherCommand);
            if (e.otherCommand)
                json.field("replyCommand", lineChar(static_cast<char>(e.reply.bytes[kFrameCommand]), Shown::Json));
            replyJson(json, e);
            break;
        }
        case EventType::BadFrame: {
            json.field("kind", faultName(e.fault).key).field("direction", directionName(e.direction).key);
            // A bad frame whose address cannot be read has no address field at all, rather than
            // -1.
            if (e.address >= 0) json.field("address", e.address);
            if (e.fault == FrameFault::Check) {
                json.field("checkSeen", hexByte(e.bytes[kFrameCheck]));
                Frame f{};
                // The copy has no bound of its own: it relies on a check fault coming with a whole
                // frame's bytes, no more than a Frame holds.
                std::copy(e.bytes.begin(), e.bytes.end(), f.begin());
                json.field("checkExpected", hexByte(frameCheck(f)));
            }
            json.field("bytes", hexBytes(e.bytes));
            break;
        }
        case EventType::Noise: json.field("bytes", hexBytes(e.bytes)); break;
    }
    return json;
}

std::string eventText(const MonitorEvent& e, const EventClock& clock) {
    char stamp[32];
    // Seconds, from a clock that counts milliseconds: 1500 ms prints as 1.500, padded to ten
    // columns so that the lines stay aligned.
    std::snprintf(stamp, sizeof stamp, "[%10.3f] ", clock.millisecondsAt(e.at) / 1e3);
    std::string line = clock.timed() ? stamp : "";
    switch (e.type) {
        case EventType::Exchange: {
            const char c = commandOf(e);
            char delay[64];
            // A Cyrillic letter takes two bytes in UTF-8, so the fixed words use 29 of the 64
            // bytes and the number has the rest.
            std::snprintf(delay, sizeof delay, ", ответ через %.1f мс", static_cast<double>(e.delay()) / 1e6);
            line += "КУ " + addressText(e.address) + " " + lineChar(c, Shown::Text) + " " + commandName(c) +
                    replyText(e) + (clock.timed() ? delay : "");
            if (e.otherCommand)
                line += ", ответ на другую команду (" +
                        lineChar(static_cast<char>(e.reply.bytes[kFrameCommand]), Shown::Text) + ")";
            break;
        }
        case EventType::Unanswered: {
            const char c = commandOf(e);
            line += "КУ " + addressText(e.address) + " " + lineChar(c, Shown::Text) + " " + commandName(c) +
                    ": нет ответа";
            break;
        }
        case EventType::BadFrame: {
            // The brackets are printed only around a known direction, as in "плохой кадр (ответ):
            // оборван паузой".
            line += std::string("плохой кадр") + (e.direction == Direction::Unknown ? "" : " (") +
                    directionName(e.direction).text + (e.direction == Direction::Unknown ? "" : ")") + ": " +
                    faultName(e.fault).text;
            if (e.fault == FrameFault::Check) {
                Frame f{};
                std::copy(e.bytes.begin(), e.bytes.end(), f.begin());
                // The byte received, then the one computed over the same frame, so that the reader
                // can compare them.
                line += " " + hexByte(e.bytes[kFrameCheck]) + ", ожидался " + hexByte(frameCheck(f));
            }
            line += ": " + hexBytes(e.bytes);
            break;
        }
        case EventType::Noise: line += "шум: " + hexBytes(e.bytes); break;
    }
    // The line end is added after the escaping, which would otherwise turn it into \x0A.
    return visibleControls(line) + "\n";
}

}  // namespace zorvad::cli
