/*
 * Draws what controllerTable holds about a controller, as a row in the left-hand list and as a
 * detail window on the right, and changes nothing in the table. The list frame has to be drawn
 * before the rows, which are written inside it and bring no frame of their own. The row and detail
 * calls check the address first and return without drawing when it is out of range. The detail
 * window chooses one of four bodies from included, linkOk and extended; the fullest comes from
 * drawVegurDetail, which works from the label tables below.
 */
#include "modes/ControllerView.h"

#include <cstddef>
#include <string>

#include "base/LineAddresses.h"
#include "base/Settings.h"
#include "modes/ControllerTable.h"
#include "modes/StatusTexts.h"
#include "pc/Cp866.h"
#include "screen/Screen.h"
#include "screen/Window.h"

namespace zorvad {

namespace {

constexpr int kListLeft = 1, kListRight = 52, kTop = 4, kBottom = 21;
constexpr int kDetailLeft = 53, kDetailRight = 80;
constexpr int kLabelColumn = 55, kValueColumn = 65;
constexpr int kWhite = 15, kBlack = 0, kBlue = 1, kGreen = 2, kLightGrey = 7, kLightCyan = 11;
constexpr int kModelWithoutCircuits = 150;

struct StepLabel {
    int doseStep;
    const char* label;
    int column;  // so that the label ends at column 78
};

// A step that is not in this list gets no label. The columns follow from the text width: " 10 л "
// is 6 characters, so it starts at 73 and fills 73 to 78.
constexpr StepLabel kStepLabels[] = {
    {10000, " 10 л "_cp.c_str(), 73}, {5000, " 5 л "_cp.c_str(), 74},   {2000, " 2 л "_cp.c_str(), 74},
    {1000, " 1 л "_cp.c_str(), 74},   {500, " 500 мл "_cp.c_str(), 71}, {200, " 200 мл "_cp.c_str(), 71},
    {100, " 100 мл "_cp.c_str(), 71}, {50, " 50 мл "_cp.c_str(), 72},   {20, " 20 мл "_cp.c_str(), 72},
    {10, " 10 мл "_cp.c_str(), 72},   {5, " 5 мл "_cp.c_str(), 73},     {2, " 2 мл "_cp.c_str(), 73},
    {1, " 1 мл "_cp.c_str(), 73},
};

// A circuit or signal line: its label, and the value shown for circuits[k] 0 and 1 (2 shows none).
struct CircuitLine {
    const char* label;
    int row;
    const char* value0;
    const char* value1;
    int highlighted;  // the value (0 or 1) drawn in light cyan
};

constexpr auto kClosed = "замкнута"_cp;
constexpr auto kOpen = "разомкнута"_cp;
constexpr auto kOff = "выключен"_cp;
constexpr auto kOn = "включен"_cp;

constexpr CircuitLine kCircuitLines[] = {
    {"Цепь кнопки ПУСК/СТОП"_cp.c_str(), 13, kClosed.c_str(), kOpen.c_str(), 0},
    {"Цепь счетных импульсов"_cp.c_str(), 15, kClosed.c_str(), kOpen.c_str(), 0},
    {"Сигнал ПУСК КОЛОНКИ"_cp.c_str(), 17, kOff.c_str(), kOn.c_str(), 1},
    {"Сигнал клапана"_cp.c_str(), 19, kOff.c_str(), kOn.c_str(), 1},
};

// Has no range check of its own: a negative address would turn into a huge index, so callers test
// isControllerAddress first.
const ControllerSlot& slotOf(int address) { return controllerTable[static_cast<std::size_t>(address)]; }

void putAt(int row, int column, const std::string& text) {
    setTextPosition(row, column);
    putText(text);
}

// Reply bytes as the slot keeps them; a zero byte would end the text early.
std::string fieldText(const char* field, std::size_t width) {
    // Copies exactly `width` bytes, because a field such as paramChars fills its array and has no
    // terminator. The bytes '1', 0, '2', '3' come out as "1 23", which keeps the later characters
    // in their columns.
    std::string text(field, width);
    for (char& c : text)
        if (c == '\0') c = ' ';
    return text;
}

// Four switches, lowest first.
std::string dipPattern(unsigned value) {
    std::string pattern;
    // The lowest bit is written first, so the value 5 (binary 0101) reads "1010" from left to
    // right.
    for (int bit = 0; bit < 4; ++bit) pattern += (value >> bit & 1) ? '1' : '0';
    return pattern;
}

void drawVegurDetail(const ControllerSlot& slot) {
    putAt(6, kLabelColumn, std::string("ВЕГУР"_cp.c_str()) + modelDesignation(slot.modelCode));
    putAt(7, kLabelColumn, std::string("Версия "_cp.c_str()) + slot.versionText);
    // A zero first byte counts as no parameters, and row 9 then stays empty.
    if (slot.paramChars[0] != 0)
        putAt(9, kLabelColumn, std::string("Параметры ТРК: "_cp.c_str()) + fieldText(slot.paramChars, 4));
    // Any non-zero dipGroups shows nibbles 0 to 3; nibbles 4 and 5 get their own line only when it
    // is exactly 2.
    if (slot.dipGroups > 0) {
        std::string line = "DIP: ";
        for (int k = 0; k < 4; ++k) line += (k > 0 ? " " : "") + dipPattern(slot.dipNibbles[k]);
        putAt(11, kLabelColumn, line);
    }
    if (slot.dipGroups == 2)
        putAt(12, kLabelColumn, "DIP 17-24: " + dipPattern(slot.dipNibbles[4]) + " " + dipPattern(slot.dipNibbles[5]));
    if (slot.modelCode == kModelWithoutCircuits) return;
    for (std::size_t k = 0; k < 4; ++k) {
        const CircuitLine& line = kCircuitLines[k];
        putAt(line.row, kLabelColumn, line.label);
        const int value = slot.circuits[k];
        // The label is already on the screen here, so a circuit with any other value keeps its
        // label and shows no state.
        if (value != 0 && value != 1) continue;
        if (value == line.highlighted) setTextColours(kLightCyan, kGreen);
        putAt(line.row + 1, kValueColumn, value == 0 ? line.value0 : line.value1);
        // Back to the normal colours, or the labels of the following circuits would be light cyan
        // too.
        setTextColours(kWhite, kGreen);
    }
}

}  // namespace

// `column` is written only when a label is found; with nullptr the caller's value stands.
const char* doseStepLabel(int doseStep, int& column) {
    for (const StepLabel& l : kStepLabels) {
        if (l.doseStep != doseStep) continue;
        column = l.column;
        return l.label;
    }
    return nullptr;
}

void drawControllerList(int runFlag) {
    setWindowTitle(runFlag ? " Автоматический прогон "_cp.c_str() : " Опрос "_cp.c_str());
    drawWindow(kListLeft, kTop, kListRight, kBottom, kWhite, kBlue);
}

void drawControllerRow(int address, bool selected, bool blank) {
    if (!isControllerAddress(address)) return;
    const ControllerSlot& slot = slotOf(address);
    if (!selected)
        setTextColours(kWhite, kBlue);
    else if (settings.monochrome == 1)
        setTextColours(kBlack, kLightGrey);
    else
        setTextColours(kWhite, kBlack);
    // Address 1 lands on row 5 and address 16 on row 20, just inside the frame. The mouse handling
    // of the Poll and Run modes relies on the same mapping.
    const int row = kTop + address;
    // The 48 blanks cover columns 3 to 50. Without them a shorter text leaves the tail of the
    // previous one visible, and a change of colours reaches only the characters written.
    if (blank) putAt(row, 3, std::string(48, ' '));
    putAt(row, address < 10 ? 4 : 3, std::to_string(address));
    putAt(row, 6, slot.doseText);
    putAt(row, 14, slot.priceText);
    putAt(row, 24, slot.stateText);
}

void drawControllerDetail(int address) {
    if (!isControllerAddress(address)) return;
    const ControllerSlot& slot = slotOf(address);
    setWindowTitle(std::string(" КУ ТРК "_cp.c_str()) + std::to_string(address) + " ");
    drawWindow(kDetailLeft, kTop, kDetailRight, kBottom, kWhite, kGreen);
    setTextColours(kWhite, kGreen);
    int column = 0;
    const char* label = doseStepLabel(slot.doseStep, column);
    // Written after the window, because the label sits on the top border that drawWindow has just
    // drawn.
    if (slot.linkOk == 1 && slot.included == 1 && label != nullptr) putAt(kTop, column, label);
    // The order matters: an excluded controller is reported as excluded whatever its link state,
    // and `extended` is looked at only once the link is known to be up.
    if (slot.included == 0) {
        putAt(6, kLabelColumn, "Исключен из опроса"_cp.c_str());
    } else if (slot.linkOk == 0) {
        putAt(6, kLabelColumn, "Нет связи"_cp.c_str());
    } else if (slot.extended == 0) {
        putAt(6, kLabelColumn, "Универсальный протокол"_cp.c_str());
        putAt(7, kLabelColumn, "\"ИСКРА\" версия 1.72"_cp.c_str());
    } else {
        drawVegurDetail(slot);
    }
}

}  // namespace zorvad
