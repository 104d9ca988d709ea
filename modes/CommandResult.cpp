/*
 * Sends one command through its routine in the command table and turns what the exchange left
 * behind into coloured text rows. performCommand copies the link's frames and flags into a
 * CommandOutcome as soon as the routine returns, and the line builders work from that copy, so a
 * later exchange cannot change a result being shown. Both line builders show the pre-check through
 * precheckPart and collect their rows in a Lines object, which numbers them. A reply is decoded
 * only when the result is exchangeOk; otherwise an error line takes its place.
 */
#include "modes/CommandResult.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/LineAddresses.h"
#include "base/Settings.h"
#include "link/Commands.h"
#include "modes/CommandTable.h"
#include "modes/ReplyFields.h"
#include "pc/Cp866.h"

namespace zorvad {

namespace {

struct StateName {
    char state;
    const char* text;
};
// Keyed by the character in the reply, not by a number; a character outside '1'..'7' falls through
// to "?".
constexpr std::array<StateName, 7> stateNames = {{
    {'1', kCp866Literal<"Готовность к пуску">.c_str()},
    {'2', kCp866Literal<"Остаток дозы">.c_str()},
    {'3', kCp866Literal<"Пуск">.c_str()},
    {'4', kCp866Literal<"Останов">.c_str()},
    {'5', kCp866Literal<"Сброс (Дозы нет)">.c_str()},
    {'6', kCp866Literal<"Авария">.c_str()},
    {'7', kCp866Literal<"До полного бака останов">.c_str()},
}};

struct ErrorName {
    ExchangeResult result;
    const char* text;
};
constexpr std::array<ErrorName, 6> errorNames = {{
    {exchangeWrongNumber, kCp866Literal<"Недопустимый номер ТРК">.c_str()},
    {exchangeWrongCommand, kCp866Literal<"Недопустимая команда ТРК">.c_str()},
    {exchangeWrongCheck, kCp866Literal<"Неправильная контрольная сумма">.c_str()},
    {exchangeNoLink, kCp866Literal<"Нет связи">.c_str()},
    {exchangeBadReply, kCp866Literal<"Неправильный формат команды">.c_str()},
    {exchangeNotAllowed, kCp866Literal<"Недопустимая команда ТРК при данном состоянии ТРК">.c_str()},
}};
constexpr const char* stateRefusal = kCp866Literal<" при данном состоянии ТРК">.c_str();
constexpr const char* unknownText = "?";

// The designation carries its own dash and trailing blank because modelLine joins the pieces
// without adding separators.
struct ModelName {
    const char* code;  // reply bytes 5..7
    const char* designation;
};
constexpr std::array<ModelName, 7> modelNames = {{
    {"301", "-30.1 "},
    {"302", "-30.2 "},
    {"034", "-34 "},
    {"040", "-40 "},
    {"042", "-42 "},
    {"060", "-60 "},
    {"150", "-150 "},
}};

constexpr const char* errorLead = kCp866Literal<"Ошибка: ">.c_str();
constexpr const char* testStateLead = kCp866Literal<"Опрос состояния ТРК: ">.c_str();
constexpr const char* stateLead = kCp866Literal<"Состояние ТРК: ">.c_str();
constexpr const char* doseLead = kCp866Literal<"Доза: ">.c_str();
constexpr const char* deliveredLead = kCp866Literal<"Отпущенная доза: ">.c_str();
constexpr const char* paramsLead = kCp866Literal<"Параметры ТРК: ">.c_str();
constexpr const char* modelLead = kCp866Literal<"ВЕГУР">.c_str();
constexpr const char* versionLead = kCp866Literal<" версия ">.c_str();
constexpr const char* buttonLead = kCp866Literal<"Цепь кнопки ПУСК/СТОП ">.c_str();
constexpr const char* pulsesLead = kCp866Literal<", цепь счетных импульсов ">.c_str();
constexpr const char* startLead = kCp866Literal<"Сигнал ПУСК КОЛОНКИ ">.c_str();
constexpr const char* valveLead = kCp866Literal<", сигнал клапана ">.c_str();
constexpr const char* closedText = kCp866Literal<"замкнута">.c_str();
constexpr const char* openText = kCp866Literal<"разомкнута">.c_str();
constexpr const char* onText = kCp866Literal<"включен">.c_str();
constexpr const char* offText = kCp866Literal<"выключен">.c_str();

// A reply byte as shown in a decoded line: control codes would end or break the text.
char shown(std::uint8_t byte) { return byte < 0x20 ? ' ' : static_cast<char>(byte); }

// Compares three bytes without looking for a terminator, so `at` + 2 must lie inside the frame and
// `three` must hold at least three characters.
bool bytesAre(const Frame& frame, std::size_t at, const char* three) { return std::memcmp(&frame[at], three, 3) == 0; }

// A clear bit means closed, a set bit open: bits 2 gives the button circuit (bit 0) closed and the
// pulse circuit (bit 1) open. A negative value would have its sign bits read as data, hence the
// test before each shift.
std::string circuitLine(int bits) {
    auto bit = [bits](int k) { return bits >= 0 && (bits >> k & 1) != 0; };
    // Any other character reads as all open and all off.
    auto closed = [bits, &bit](int k) { return bits >= 0 && !bit(k); };
    return std::string(buttonLead) + (closed(0) ? closedText : openText) + pulsesLead +
           (closed(1) ? closedText : openText);
}

// The opposite sense to circuitLine: here a set bit means on. Bits 4 gives the start signal (bit
// 2) on and the valve signal (bit 3) off; a negative value gives both off.
std::string signalLine(int bits) {
    auto on = [bits](int k) { return bits >= 0 && (bits >> k & 1) != 0; };
    return std::string(startLead) + (on(2) ? onText : offText) + valveLead + (on(3) ? onText : offText);
}

// A code that is not in modelNames adds nothing, so the line still shows the lead and the version.
std::string modelLine(const Frame& reply) {
    std::string line = modelLead;
    for (const ModelName& model : modelNames)
        if (bytesAre(reply, 5, model.code)) line += model.designation;
    return line + versionLead + replyVersionText(reply);
}

// Rows come from the position in the list, so a gap on the screen has to be a real entry: leaving
// out a blank() moves all later lines up by one.
class Lines {
public:
    void text(std::string line) { add(std::move(line), resultLineColour); }
    void blank() { add({}, resultLineColour); }
    void frame(char lead, const Frame& frame) {
        const int colour = lead == '>' ? requestLineColour : resultLineColour;
        add(frameHexLine(lead, frame), colour);
        add(frameCharLine(lead, frame), colour);
    }
    // Empties the collector, so it has to be the last call on it.
    std::vector<ResultLine> take() { return std::move(lines_); }

private:
    void add(std::string line, int colour) {
        // The size is read before the line is added, so the first line gets row 7 and the third
        // row 9.
        lines_.push_back({resultFirstRow + static_cast<int>(lines_.size()), std::move(line), colour});
    }
    std::vector<ResultLine> lines_;
};

// Expects a reply received with exchangeOk. '8' has no state row, so its dose stands one row
// higher than that of the other commands; 'U' keeps the row but leaves it blank.
void decodedReply(const CommandOutcome& o, Lines& lines) {
    const char c = o.command;
    if (c == 'U')
        lines.blank();
    else if (c != '8')
        lines.text(std::string(stateLead) + dispenserStateText(static_cast<char>(o.reply[kFrameState])));
    lines.text(std::string(c == 'U' ? deliveredLead : doseLead) + replyDoseText(o.reply));
    lines.blank();
    if (c == 'T') {
        const int bits = replyCircuitBits(o.reply);
        lines.text(circuitLine(bits));
        lines.text(signalLine(bits));
    } else if (c == 'U') {
        lines.text(modelLine(o.reply));
        lines.blank();
        lines.text("DIP:" + replyDipGroups(o.reply));
    } else if (c == '8') {
        lines.text(paramsLead + replyParams(o.reply));
    }
}

}  // namespace

CommandOutcome performCommand(int address, char command, int dose, const char params[4]) {
    CommandOutcome outcome;
    outcome.command = command;
    const CommandSpec* spec = findCommandSpec(command);
    if (!isControllerAddress(address) || spec == nullptr) {
        outcome.result = exchangeWrongNumber;
        return outcome;
    }
    // Saved before the pre-check can be forced on and put back at the end. A return added in
    // between would leave the forced setting in place.
    const int savedPrecheck = settings.precheckEnabled;
    // Full conformance to version 1.72: never a command without the state check.
    if (settings.extensionsEnabled == 0) setPrecheckEnabled(1);
    // Two different facts: the setting in force, which later selects the error wording, and
    // whether this routine really ran a pre-check. A command that takes none gives 1 and 0 while
    // the setting is on.
    outcome.precheckEnabled = settings.precheckEnabled;
    outcome.precheckUsed = spec->takesPrecheck && settings.precheckEnabled == 1 ? 1 : 0;

    // Set for every command, so one without parameters goes out with "0000" and not with those of
    // an earlier call.
    setRequestParams(spec->input == CommandInput::Params ? params : "0000");
    if (spec->input == CommandInput::Dose) setDoseToSend(dose);
    outcome.result = spec->routine(spec->broadcast ? 0 : address, outcome.precheckUsed);

    // These are the link's shared variables, so they are copied before anything else can start an
    // exchange. precheckDone is looked at only when precheckUsed is 1.
    outcome.precheckDone = precheckDone;
    outcome.stateChar = stateChar;
    outcome.testRequest = lastTestRequest;
    outcome.testReply = lastTestReply;
    outcome.request = requestFrame;
    outcome.reply = replyFrame;
    setPrecheckEnabled(savedPrecheck);
    return outcome;
}

namespace {

// The pre-check's Test: its frames and, when it succeeded, the state it found.
void precheckPart(const CommandOutcome& o, Lines& lines) {
    // Adds two rows when there was no link, four when the Test failed with a reply, and five when
    // it succeeded.
    lines.frame('>', o.testRequest);
    if (o.precheckDone)
        lines.frame('<', o.testReply);
    else if (o.result != exchangeNoLink)
        lines.frame('<', o.reply);  // what the failed Test received
    if (o.precheckDone) lines.text(std::string(testStateLead) + dispenserStateText(o.stateChar));
}

}  // namespace

std::vector<ResultLine> precheckLines(const CommandOutcome& o) {
    Lines lines;
    if (o.precheckUsed) precheckPart(o, lines);
    return lines.take();
}

// Command '1' without a pre-check and with a good reply fills rows 7-8 with the request, 9-10 with
// the reply, then state, dose and a blank on 11 to 13. A successful pre-check moves all of these
// down by five.
std::vector<ResultLine> commandResultLines(const CommandOutcome& o) {
    Lines lines;
    bool toError = false;
    if (o.precheckUsed) {
        precheckPart(o, lines);
        // When the pre-check stopped the command, its own frames are left out; after a failed
        // Test, `reply` holds the Test's answer, which precheckPart has already shown.
        toError = !o.precheckDone || o.result == exchangeNotAllowed;
    }
    if (!toError) {
        lines.frame('>', o.request);
        // The general stop gets no answer: its request is all there is to show.
        if (o.command == '0') return lines.take();
        if (o.result != exchangeNoLink) lines.frame('<', o.reply);
    }
    if (o.result != exchangeOk) {
        lines.text(std::string(errorLead) + resultErrorText(o.result, o.precheckEnabled));
        return lines.take();
    }
    decodedReply(o, lines);
    return lines.take();
}

std::string frameHexLine(char lead, const Frame& frame) {
    std::string line(1, lead);
    char hex[4];
    for (std::size_t i = 0; i < frame.size(); ++i) {
        if (i > 0) line += ',';
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(frame[i]));
        line += hex;
    }
    return line;
}

// Each byte takes two characters here as it does in frameHexLine, so the two lines stand byte
// under byte.
std::string frameCharLine(char lead, const Frame& frame) {
    std::string line(1, lead);
    for (std::size_t i = 0; i < frame.size(); ++i) {
        if (i > 0) line += ',';
        line += ' ';
        line += shown(frame[i]);
    }
    return line;
}

const char* dispenserStateText(char state) {
    for (const StateName& name : stateNames)
        if (name.state == state) return name.text;
    return unknownText;
}

// With the pre-check off, a refused command gets the suffix and then reads the same as
// exchangeNotAllowed. exchangeOk has no entry and would give "?".
std::string resultErrorText(ExchangeResult result, int precheckEnabled) {
    for (const ErrorName& name : errorNames) {
        if (name.result != result) continue;
        std::string text = name.text;
        if (result == exchangeWrongCommand && precheckEnabled == 0) text += stateRefusal;
        return text;
    }
    return unknownText;
}

}  // namespace zorvad
