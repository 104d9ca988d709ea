// The price entry of the Setup mode: the window, the editor, the parser, and the warning for a
// price the parser rejected.
#include <string>

#include "modes/SetupState.h"
#include "pc/Cp866.h"
#include "screen/DecimalParsers.h"
#include "screen/Keyboard.h"
#include "screen/LineEditor.h"
#include "screen/Screen.h"
#include "screen/ScreenSlots.h"
#include "screen/Window.h"

namespace zorvad {
namespace {

constexpr int kPriceRow = 7;
constexpr int kFieldColumn = 25;
constexpr int kFieldWidth = 12;
constexpr int kWarningRow = 9;
constexpr int kTextColumn = 10;
constexpr int kBeepFrequency = 880;
constexpr int kBeepTicks = 2;
constexpr int kWarningWaitTicks = 50;

constexpr const char* kTitle = kCp866Literal<" Ввод цены ">.c_str();
constexpr const char* kPrompt = kCp866Literal<"Введите цену: ">.c_str();
constexpr const char* kRejected = kCp866Literal<"Введена неправильная цена. Будет использовано 0.00">.c_str();

bool isSeparator(char c) { return c == ',' || c == '.'; }

}  // namespace

// Read the way the parser reads: up to a blank or the second fraction digit.
bool isZeroPriceText(const std::string& text) {
    if (text.empty()) return true;
    int fractionDigits = -1;  // -1 until the separator
    bool readSomething = false;
    for (char c : text) {
        if (c == ' ') break;
        if (isSeparator(c)) {
            if (fractionDigits >= 0) return false;
            fractionDigits = 0;
        } else if (c == '0') {
            if (fractionDigits >= 0 && ++fractionDigits == 2) return true;
        } else {
            return false;
        }
        readSomething = true;
    }
    return readSomething;
}

void runPriceEntry(SetupState& state) {
    saveScreen(2);
    setWindowTitle(kTitle);
    drawWindow(8, 5, 76, 12, 15, 1);
    setTextPosition(kPriceRow, kTextColumn);
    putText(kPrompt);
    setLineBuffer(state.priceText);
    // Enter and Esc end alike: after Esc the old text is parsed again.
    editLine(kPriceRow, kFieldColumn, kFieldWidth);
    trimLine();
    state.priceText = lineBuffer;
    int price = parsePrice(lineBuffer);
    // The parser answers 0 for a malformed text as well: only a real zero passes in silence.
    if (price < 0 || (price == 0 && !isZeroPriceText(state.priceText))) {
        price = 0;
        setTextPosition(kWarningRow, kTextColumn);
        putText(kRejected);
        delayTicks(kBeepFrequency, kBeepTicks);
        waitKey(kWarningWaitTicks);
        state.priceText = priceText(0);
    }
    state.copy.price = price;
    state.redraw = true;
    restoreScreen(2);
}

}  // namespace zorvad
