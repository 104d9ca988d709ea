/*
 * Copies one entry of the shared controllerTable into a row and renders that row as an aligned
 * UTF-8 table line or as JSON fields. The row is a snapshot: it keeps the slot's text in CP866,
 * and the renderers convert it to UTF-8 on output. The header and the lines pass through the same
 * cell layout, which keeps their columns in step.
 */
#include "cli/ControllerRow.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>

#include "base/LineAddresses.h"
#include "cli/Circuits.h"
#include "link/ExchangeResult.h"
#include "modes/ControllerTable.h"
#include "modes/ReplyFields.h"
#include "modes/StatusTexts.h"
#include "pc/Cp866.h"

namespace zorvad::cli {

namespace {

// Shown as '-' in the circuits string; in the first position it leaves the whole string empty.
constexpr int kNoCircuit = 2;
constexpr int kModelWithoutCircuits = 150;

struct Column {
    const char* title;  // UTF-8
    std::size_t width;  // characters
};

// These index both kColumns and the cell arrays, so the order here, in kColumns and in rowLine
// must stay the same.
enum ColumnIndex { Address, Link, State, Dose, Price, Model, Version, Params, Dip, Circuits };

// Widths are minimums: a longer cell is not cut but pushes the rest of its line right. DIP needs
// 29 for six groups of four and the five blanks between them.
constexpr std::array<Column, 10> kColumns = {{
    {"Адр", 3},
    {"Связь", 5},
    {"Состояние", 24},
    {"Доза", 7},
    {"Цена", 7},
    {"Модель", 11},
    {"Верс", 4},
    {"Парм", 4},
    {"DIP", 29},
    {"Цепи", 4},
}};


std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

// A fixed-size text field of the slot, up to its terminator.
template <std::size_t N>
std::string fieldText(const char (&field)[N]) {
    // The bound is tested first, so a field filled to its last character, with no terminator, is
    // not read past its end.
    std::size_t length = 0;
    while (length < N && field[length] != '\0') ++length;
    return std::string(field, length);
}

// Lowest bit first: 1 gives "1000" and 5 gives "1010". Bits above the fourth are ignored.
std::string nibblePattern(unsigned nibble) {
    std::string pattern;
    for (int k = 0; k < 4; ++k) pattern += (nibble >> k & 1) != 0 ? '1' : '0';
    return pattern;
}

std::string cellLine(const std::array<std::string, 10>& cells) {
    std::string line;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        if (k > 0) line += ' ';
        const bool right = k == Address || k == Dose || k == Price;
        line += k + 1 == cells.size() ? cells[k] : padded(cells[k], kColumns[k].width, right);
    }
    return trimmed(line) + "\n";
}

// The Poll mode's rule, as its row shows it: a controller is there when it answered, well or badly;
// "Нет связи" is a poll without an answer, or a turn skipped for want of one.
bool linkShown(int result, bool linkOk) {
    // The poll's result decides first; the slot's own flag counts only for results named in
    // neither list.
    if (result == exchangeOk || (result >= 1 && result <= 9) || result == exchangeBadReply) return true;
    if (result == exchangeNoLink || result == exchangeSkipped) return false;
    return linkOk;
}

}  // namespace

// Counts characters by skipping UTF-8 continuation bytes (10xxxxxx): "Адр" is six bytes but three
// characters, so width 5 adds two blanks.
std::string padded(const std::string& utf8, std::size_t width, bool right) {
    std::size_t characters = 0;
    for (char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
    // The comparison keeps the unsigned subtraction from wrapping when the text is wider than the
    // column.
    const std::string blanks(characters < width ? width - characters : 0, ' ');
    return right ? blanks + utf8 : utf8 + blanks;
}

std::string stripped(const std::string& cp866) {
    std::string text = trimmed(cp866);
    // For an empty text the search gives npos, which std::min brings down to 0, so nothing is
    // erased.
    text.erase(0, std::min(text.size(), text.find_first_not_of(' ')));
    return pc::cp866ToUtf8(text);
}

// The address, the poll result and modelCode are left out, so two polls that differ only in these
// count as the same view.
bool ControllerRow::sameView(const ControllerRow& other) const {
    return link == other.link && state == other.state && stateText == other.stateText && dose == other.dose &&
           price == other.price && model == other.model && version == other.version && params == other.params &&
           dip == other.dip && circuits == other.circuits;
}

bool ControllerRow::linked() const { return link == pc::utf8ToCp866("есть"); }

std::string shownText(const std::string& cp866) { return pc::cp866ToUtf8(trimmed(cp866)); }

ControllerRow controllerRow(int address, int result) {
    ControllerRow row;
    row.address = address;
    row.result = result;
    // Must come before the table is indexed. A bad address yields a row with only address and
    // result set.
    if (!isControllerAddress(address)) return row;
    const ControllerSlot& slot = controllerTable[static_cast<std::size_t>(address)];
    // Exclusion wins over the link: an excluded controller shows "искл" whatever its poll
    // returned.
    row.link = pc::utf8ToCp866(slot.included == 0 ? "искл" : linkShown(result, slot.linkOk != 0) ? "есть" : "нет");
    row.state = slot.stateDigit == '0' ? 0 : slot.stateDigit;
    row.stateText = fieldText(slot.stateText);
    row.dose = fieldText(slot.doseText);
    row.price = fieldText(slot.priceText);
    // This tests the slot's flag, not the link text above, so a row can show "есть" and still have
    // no model, version or circuits.
    if (slot.extended != 0 && slot.linkOk != 0) {
        row.model = pc::utf8ToCp866("ВЕГУР") + modelDesignation(slot.modelCode);
        char code[8];
        // Zero-padded to three digits: 30 becomes "030".
        std::snprintf(code, sizeof code, "%03d", slot.modelCode % 1000);
        row.modelCode = code;
        row.version = fieldText(slot.versionText);
        if (slot.modelCode != kModelWithoutCircuits && slot.circuits[0] != kNoCircuit)
            for (std::uint8_t c : slot.circuits) row.circuits += c == kNoCircuit ? '-' : static_cast<char>('0' + c);
    }
    // The length is given, so exactly four characters are copied, even if one after the first is
    // zero.
    if (slot.paramChars[0] != 0) row.params = std::string(slot.paramChars, 4);
    // No groups give no nibbles, 2 gives six, and any other value gives four, which print as 19
    // characters.
    const int nibbles = slot.dipGroups == 0 ? 0 : slot.dipGroups == 2 ? 6 : 4;
    for (int k = 0; k < nibbles; ++k) {
        if (k > 0) row.dip += ' ';
        row.dip += nibblePattern(slot.dipNibbles[k]);
    }
    return row;
}

std::string rowHeader() {
    std::array<std::string, 10> cells;
    for (std::size_t k = 0; k < cells.size(); ++k) cells[k] = kColumns[k].title;
    return cellLine(cells);
}

std::string rowLine(const ControllerRow& row) {
    return cellLine({std::to_string(row.address), pc::cp866ToUtf8(row.link), pc::cp866ToUtf8(row.stateText),
                     pc::cp866ToUtf8(row.dose), pc::cp866ToUtf8(row.price), pc::cp866ToUtf8(row.model),
                     shownText(row.version), pc::cp866ToUtf8(row.params), row.dip, row.circuits});
}

void addRowFields(JsonLine& json, const ControllerRow& row) {
    json.field("address", row.address).field("result", row.result).field("link", shownText(row.link));
    json.field("state", row.state == 0 ? std::string() : pc::cp866ToUtf8(std::string(1, row.state)));
    json.field("stateText", shownText(row.stateText));
    json.field("dose", stripped(row.dose)).field("price", stripped(row.price));
    // Follows the model text, so it is also false for an extended controller whose slot has no
    // link.
    json.field("vegur", !row.model.empty());
    json.field("model", shownText(row.model)).field("modelCode", row.modelCode).field("version", stripped(row.version));
    json.field("params", pc::cp866ToUtf8(row.params)).field("dip", row.dip);
    json.raw("circuits", circuitsJson(row.circuits));
}

// Builds the number digit by digit, so leading zeros drop out: "030" gives 30. One character that
// is not a digit makes the result empty.
std::string modelName(const zorvad::Frame& versionReply) {
    const std::string code = replyModelCode(versionReply);
    int number = 0;
    for (char d : code) {
        if (d < '0' || d > '9') return {};
        number = number * 10 + (d - '0');
    }
    return pc::cp866ToUtf8(pc::utf8ToCp866("ВЕГУР") + modelDesignation(number));
}

std::string circuitsJson(const std::string& four) {
    if (four.size() != kCircuits.size()) return "null";
    JsonLine circuits;
    for (std::size_t k = 0; k < kCircuits.size(); ++k) {
        const char c = four[k];
        // A character other than 0 or 1, such as the '-' of a missing circuit, becomes an empty
        // string under its key.
        circuits.field(kCircuits[k].key, c == '0' ? kCircuits[k].zeroKey : c == '1' ? kCircuits[k].oneKey : "");
    }
    return circuits.object();
}

}  // namespace zorvad::cli
